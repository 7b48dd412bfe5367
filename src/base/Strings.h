#pragma once

#include <string>
#include <string_view>

#include "base/Text.h"

// Small operations on byte strings that many readers need alike, each for
// UTF-8 (std::string) and for Windows-1250 (Text), so that neither crosses
// into the other to use it.
//
// Case is ASCII's alone: "A" to "Z" against "a" to "z". What is compared so
// (host names, header names, a URL's scheme, the words of a server's reply or
// of a command) is ASCII, and a byte above 0x7F means a different letter in
// each of the two encodings; it is left as it is. The C library's tolower
// would follow the locale the program runs in.

std::string AsciiLower(std::string text);
Text AsciiLower(Text text);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EqualsIgnoringAsciiCase(const Text& a, const Text& b);

// The blanks around a line's content: space, tab, and the CR and LF of a line
// end left over by whoever split the lines.
inline constexpr std::string_view kBlanks = " \t\r\n";

// The text without the `blanks` that lead and trail it.
std::string Trimmed(std::string_view text, std::string_view blanks = kBlanks);
Text Trimmed(const Text& text, std::string_view blanks = kBlanks);
