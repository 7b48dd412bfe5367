#pragma once

#include <string>
#include <vector>

#include "register/PlayerRegister.h"

namespace reg {

// The journal as CSV for a spreadsheet: UTF-8, comma-separated, every field
// quoted, CR LF line ends, a header row. Times are given already formatted
// by the caller (local time is the window's business), one per record.
//
// A field that starts with "=", "+", "-", "@", a tab or a CR is opened by a
// spreadsheet as a formula; players' nicks and the server's replies are not
// ours to trust, so such a field gets a leading apostrophe, as spreadsheet
// programs themselves write a text that looks like a formula.
std::string ActionsCsv(const std::vector<ActionRecord>& actions,
                       const std::vector<std::string>& formattedTimes);

// The kind of an action as the journal shows it (Polish, translated).
Text ActionKindName(ActionKind kind);

}  // namespace reg
