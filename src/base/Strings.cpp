/*
 * Lower-cases, compares and trims byte strings. The Text overloads work on the raw bytes without
 * converting them, through the same code as the std::string ones.
 */
#include "base/Strings.h"

#include <algorithm>

namespace {

char LowerByte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

template <class String>
String Lowered(String text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return LowerByte(c); });
    return text;
}

}  // namespace

std::string AsciiLower(std::string text) {
    return Lowered(std::move(text));
}

Text AsciiLower(Text text) {
    return Lowered(std::move(text));
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many bytes from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerByte(x) == LowerByte(y);
           });
}

bool EqualsIgnoringAsciiCase(const Text& a, const Text& b) {
    return EqualsIgnoringAsciiCase(std::string_view(a.bytes()), std::string_view(b.bytes()));
}

std::string Trimmed(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    // Empty or all-blank text ends here, so below this point `last` exists and is not before
    // `first`.
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(blanks);
    // For " ab\r\n" first is 1 and last is 2, so two bytes are kept.
    return std::string(text.substr(first, last - first + 1));
}

Text Trimmed(const Text& text, std::string_view blanks) {
    return Text::FromBytes(Trimmed(std::string_view(text.bytes()), blanks));
}
