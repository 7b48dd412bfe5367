/*
 * Parses and prints integers. TextToInt runs TryTextToInt and turns its false into a Failure
 * quoting the text, so both accept exactly the same input. The parser cuts the text at a NUL,
 * skips blanks and one sign, then takes the hexadecimal path if a prefix is there and the decimal
 * one otherwise, setting the result only once the whole text has passed.
 */
#include "base/IntegerText.h"

#include <string_view>

#include "base/Failure.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

bool TryTextToInt(const Text& text, std::int32_t& value) {
    std::string_view s(text.bytes());
    if (const auto nul = s.find('\0'); nul != std::string_view::npos) {
        s = s.substr(0, nul);
    }
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // Blanks or a sign alone are no number; the check also keeps s[i] in range below.
    if (i >= s.size()) {
        return false;
    }

    std::size_t hexStart = std::string_view::npos;
    if (s[i] == '$' || s[i] == 'x' || s[i] == 'X') {
        hexStart = i + 1;
    } else if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hexStart = i + 2;
    }

    if (hexStart != std::string_view::npos) {
        const std::size_t digits = s.size() - hexStart;
        // The limit counts digits, not value, so leading zeros matter: "$000000001" is refused.
        if (digits == 0 || digits > 8) {
            return false;
        }
        std::uint32_t bits = 0;
        for (std::size_t k = hexStart; k < s.size(); ++k) {
            const int d = HexDigit(s[k]);
            if (d < 0) {
                return false;
            }
            bits = (bits << 4) | static_cast<std::uint32_t>(d);
        }
        // The 32 bits are a signed pattern; the sign negates it with wrap-around.
        if (negative) {
            // "-$1" gives 0xFFFFFFFF, hence -1, while "-$80000000" stays -2147483648.
            bits = 0u - bits;
        }
        value = static_cast<std::int32_t>(bits);
        return true;
    }

    std::int64_t magnitude = 0;
    // The negative range reaches one further: "-2147483648" passes, "2147483648" does not.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (std::size_t k = i; k < s.size(); ++k) {
        if (s[k] < '0' || s[k] > '9') {
            return false;
        }
        magnitude = magnitude * 10 + (s[k] - '0');
        // Checked after each digit, so the 64-bit sum cannot overflow however long the text is.
        if (magnitude > limit) {
            return false;
        }
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

std::int32_t TextToInt(const Text& text) {
    std::int32_t value = 0;
    if (!TryTextToInt(text, value)) {
        throw Failure("'" + text + "' is not a valid integer value");
    }
    return value;
}

Text IntToText(std::int64_t value) {
    return Text::FromBytes(std::to_string(value));
}
