#pragma once

#include <string>
#include <vector>

#include "base/Text.h"

// The status reply split at every backslash: element 0 is the empty text
// before the leading backslash, keys sit at odd indexes and values at even
// ones. The program reads the reply by these positions.
inline std::vector<Text> StatusElements(const Text& reply) {
    std::vector<Text> elements(1);
    for (const char c : reply) {
        if (c == '\\') {
            elements.emplace_back();
        } else {
            elements.back() += c;
        }
    }
    return elements;
}

// Where the block of the player listed G-th (from 0) starts.
inline std::size_t PlayerBlock(std::size_t g) {
    return 63 + 10 * g;
}
