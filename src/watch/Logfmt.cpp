/*
 * Builds the two texts of the watch's logging and messages: a UTC time to the second and a logfmt
 * line, the latter by handing its arguments to the shared FormatLogLine.
 */
#include "watch/Logfmt.h"

#include <cstdio>

// Calendar arithmetic of the standard library, the same on every system.
std::string UtcTimestamp(std::chrono::system_clock::time_point time) {
    // floor rounds towards the past, so a time before 1970 still gets its own day and a time of
    // day that is not negative.
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss clock(std::chrono::floor<std::chrono::seconds>(time - day));
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::string LogfmtLine(std::chrono::system_clock::time_point time, LogLevel level,
                       std::string_view message, const std::vector<LogField>& fields) {
    std::string line = FormatLogLine(LogFormat::Logfmt, time, level, message, fields);
    // pop_back needs a line that is not empty.
    line.pop_back();  // the newline, which the writer adds
    return line;
}
