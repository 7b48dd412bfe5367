/*
 * Cuts each unbroken run of digits and dots out of the text, left to right, and returns the first
 * that passes as an address, as written.
 */
#include "register/Ipv4Text.h"

#include <cstddef>

namespace reg {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The address that a run of digits and dots is, or empty.
Text AddressOfRun(const Text& run) {
    int parts = 0;
    std::size_t at = 0;
    // With <= a trailing dot leaves an empty part to check: "1.2.3.4." comes round with at 8, its
    // size, and length 0 rejects it.
    while (at <= run.size()) {
        const std::size_t dot = std::min(run.find('.', at), run.size());
        const std::size_t length = dot - at;
        if (length == 0 || length > 3) {
            return {};
        }
        int value = 0;
        for (std::size_t i = at; i < dot; ++i) {
            value = value * 10 + (run[i] - '0');
        }
        if (value > 255) {
            return {};
        }
        ++parts;
        at = dot + 1;
    }
    return parts == 4 ? run : Text();
}

}  // namespace

Text FirstIpv4(const Text& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && (IsDigit(text[end]) || text[end] == '.')) {
            ++end;
        }
        Text address = AddressOfRun(text.substr(i, end - i));
        if (!address.empty()) {
            return address;
        }
        i = end;
    }
    return {};
}

}  // namespace reg
