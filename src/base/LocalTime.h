#pragma once

#include <chrono>
#include <functional>

// A moment on the wall clock as the machine's local time shows it, with
// the offset from UTC that applies then (daylight saving time included),
// as the system's time zone has it. What a rule's "at 05:00" is read
// against; UtcTime.h has the UTC forms.
struct LocalTime {
    int year = 1970;
    int month = 1;  // 1 .. 12
    int day = 1;    // 1 .. 31
    int hour = 0;
    int minute = 0;
    int second = 0;                     // 0 .. 60 on a system that counts leap seconds
    int weekday = 4;                    // 0 Sunday .. 6 Saturday
    std::chrono::seconds utcOffset{0};  // local time minus UTC
    bool daylightSaving = false;

    bool operator==(const LocalTime&) const = default;
};

// The system's local time at `time` (localtime_r, localtime_s: one file
// per system). A moment the system cannot convert gives the UTC time.
LocalTime LocalTimeOf(std::chrono::system_clock::time_point time);

// How code that reads the local time takes it, so that a test gives its own
// time zone and its own clock change.
using LocalTimeFunction = std::function<LocalTime(std::chrono::system_clock::time_point)>;

// The local time a broken-down time of the C library means, its offset
// worked out from the calendar rather than from a field only some systems
// have. Portable, for both systems' files.
struct tm;
LocalTime LocalTimeFromParts(const struct tm& parts, std::chrono::system_clock::time_point time);
