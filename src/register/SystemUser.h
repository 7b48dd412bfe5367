#pragma once

#include "base/Text.h"

namespace reg {

// The name of the system's user running the program, as a ban records who
// made it; the empty text when the system does not say. One file per
// system: SystemUserPosix.cpp, SystemUserWindows.cpp.
Text SystemUserName();

}  // namespace reg
