/*
 * Breaks a moment down with the Microsoft C runtime for LocalTimeFromParts.
 */
#include <ctime>

#include "base/LocalTime.h"

LocalTime LocalTimeOf(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    // These variants take the result first and return zero on success.
    if (::localtime_s(&parts, &seconds) != 0 && ::gmtime_s(&parts, &seconds) != 0) {
        return {};
    }
    return LocalTimeFromParts(parts, time);
}
