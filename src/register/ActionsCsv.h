#pragma once

#include <functional>
#include <string>
#include <vector>

#include "register/PlayerRegister.h"

namespace reg {

// The journal as CSV for a spreadsheet: UTF-8 opened by a byte-order mark
// (without it LibreOffice's default import and Excel read the Polish letters
// as another code page), comma-separated, every field quoted, CR LF line
// ends, a header row. The headers and the kinds are the file's own stable
// names (docs/REGISTER.md lists them), in every language. Times are
// formatted by the caller (local time is the window's business).
//
// A field that starts with "=", "+", "-", "@", a tab or a CR is opened by a
// spreadsheet as a formula; players' nicks and the server's replies are not
// ours to trust, so such a field gets a leading apostrophe, as spreadsheet
// programs themselves write a text that looks like a formula.
std::string ActionsCsv(const std::vector<ActionRecord>& actions,
                       const std::function<std::string(WallTime)>& formatTime);

// The kind of an action as the journal shows it (Polish, translated).
Text ActionKindName(ActionKind kind);

}  // namespace reg
