#pragma once

#include "base/Text.h"

namespace reg {

// A ban's `how` as a person reads it: the name of the way it was lifted
// (kLiftedExpired ...) or why it waits for the administrator (kBanAgain,
// kClockJumped), translated; any other text, a reason written out, as it is.
// The register's window shows it, and zorbalin-watch says it.
Text HowInWords(const Text& how);

}  // namespace reg
