/*
 * Breaks a moment down with the POSIX calls for LocalTimeFromParts.
 */
#include <ctime>

#include "base/LocalTime.h"

LocalTime LocalTimeOf(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    // When both conversions fail, the result is LocalTime's default, midnight on 1970-01-01.
    if (::localtime_r(&seconds, &parts) == nullptr && ::gmtime_r(&seconds, &parts) == nullptr) {
        return {};
    }
    return LocalTimeFromParts(parts, time);
}
