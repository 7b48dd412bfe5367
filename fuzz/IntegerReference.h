#pragma once

// A plain reading of the integer text rules, written without the program's
// conversion, for the fuzz targets to compare with: leading blanks only, an
// optional sign, then decimal digits that fit 32 signed bits, or 1 to 8
// hexadecimal digits after "$", "x", "X", "0x" or "0X" taken as a signed
// 32-bit pattern; nothing after, except that a NUL ends the text.
#include <cstdint>
#include <optional>
#include <string_view>

namespace reference {

inline bool IsDecimal(char c) {
    return c >= '0' && c <= '9';
}

inline bool IsHex(char c) {
    return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline std::optional<std::int32_t> IntegerOf(std::string_view s) {
    s = s.substr(0, s.find('\0'));
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }

    std::string_view digits;
    if (s.starts_with("0x") || s.starts_with("0X")) {
        digits = s.substr(2);
    } else if (s.starts_with("$") || s.starts_with("x") || s.starts_with("X")) {
        digits = s.substr(1);
    } else {
        // Decimal: compare the digits, leading zeros gone, with the limit.
        if (s.empty()) {
            return std::nullopt;
        }
        for (const char c : s) {
            if (!IsDecimal(c)) {
                return std::nullopt;
            }
        }
        while (s.size() > 1 && s.front() == '0') {
            s.remove_prefix(1);
        }
        const std::string_view limit = negative ? "2147483648" : "2147483647";
        if (s.size() > limit.size() || (s.size() == limit.size() && s > limit)) {
            return std::nullopt;
        }
        std::int64_t value = 0;
        for (const char c : s) {
            value = value * 10 + (c - '0');
        }
        return static_cast<std::int32_t>(negative ? -value : value);
    }

    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    std::uint64_t bits = 0;
    for (const char c : digits) {
        if (!IsHex(c)) {
            return std::nullopt;
        }
        const int d = IsDecimal(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        bits = bits * 16 + static_cast<std::uint64_t>(d);
    }
    if (negative) {
        bits = (1ULL << 32) - bits;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
}

}  // namespace reference
