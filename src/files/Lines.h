#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Text.h"

// How the bytes of a text file split into lines, for every reader of one:
// files::TextFile, and the command-line programs that read their files whole.
// A line ends at CR LF or at a lone LF, the last one also at the end of the
// text; a CR not followed by LF is dropped; a Ctrl-Z byte ends the readable
// text.
namespace files {

inline constexpr char kCtrlZ = 26;

// The next line of `text` from `pos`, moving `pos` past it and its line end;
// nullopt when no line is left. Without `complete`, more bytes may follow
// `text`: a line not yet ended waits for them (nullopt, `pos` unmoved). The
// text must hold no Ctrl-Z (see ReadableEnd).
std::optional<Text> NextLine(std::string_view text, std::size_t& pos, bool complete);

// Where the readable text of the bytes ends: at the first Ctrl-Z, or at their
// end.
std::size_t ReadableEnd(std::string_view bytes);

// Every line of the bytes of a whole file.
std::vector<Text> SplitLines(std::string_view bytes);

// The bytes of a UTF-8 file without the byte-order mark that Windows' editors
// put at its start.
std::string_view WithoutUtf8Mark(std::string_view bytes);

}  // namespace files
