#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Every text inside the program is a byte string in Windows-1250: what comes
// from the network and from config.cfg, what the grids, memos and state tables
// hold, and our own Polish literals. Unicode exists only at the edges where Qt
// shows or takes text and at the clipboard.
using Text = std::string;

namespace cp1250 {

// Each of the 256 bytes maps to exactly one code point. The five bytes the code
// page leaves without a letter (0x81, 0x83, 0x88, 0x90, 0x98) map to the C1
// control with the same value, as Windows does, so a text survives the round
// trip through a widget unchanged.
char32_t ToUnicode(unsigned char byte);

// The byte for a code point; false when the code page has no such character.
bool FromUnicode(char32_t codePoint, unsigned char& byte);

// What a character outside Windows-1250 becomes: the question mark, the
// default character Windows uses for the same conversion.
inline constexpr char kReplacement = '?';

// UTF-8 to Windows-1250 and back. Used for our own literals (the source files
// are UTF-8) and by tests; malformed UTF-8 sequences become the replacement.
Text FromUtf8(std::string_view utf8);
std::string ToUtf8(std::string_view text);

}  // namespace cp1250

// Shorthand for our Polish literals, which the source files hold in UTF-8.
inline Text PL(std::string_view utf8) {
    return cp1250::FromUtf8(utf8);
}
