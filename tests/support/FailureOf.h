#pragma once

#include <functional>

#include "base/Failure.h"
#include "base/Text.h"

// The message of the Failure that `action` throws, or "(no failure)".
inline Text FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.message();
    }
    return "(no failure)";
}
