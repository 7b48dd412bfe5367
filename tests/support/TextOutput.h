#pragma once

#include <ostream>

#include "base/Text.h"

// How a test shows a Text it prints (GoogleTest's failure messages, a case's
// description): as UTF-8, so that Polish letters read as letters.
inline std::ostream& operator<<(std::ostream& os, const Text& text) {
    return os << cp1250::ToUtf8(text);
}
