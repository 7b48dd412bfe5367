#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// zorbalin-watch's log lines on standard error, one a line, in logfmt as
// journals and log collectors read it:
//     time=2026-12-15T03:16:30Z level=warn msg=down server="Serwer 1" host=10.0.0.7:26001
// Texts are UTF-8. A value holding a space, "=", a quote or nothing is quoted,
// with quotes and backslashes escaped; control characters (a nick's too) are
// escaped, so one event stays one line.

enum class LogLevel { Info, Warn, Error };

using LogField = std::pair<std::string, std::string>;

std::string LogfmtLine(std::chrono::system_clock::time_point time, LogLevel level,
                       const std::string& message, const std::vector<LogField>& fields);

// One value as logfmt writes it.
std::string LogfmtValue(const std::string& value);

// "2026-12-15T03:16:30Z": the time in UTC to the second, as logs and JSON
// carry it.
std::string UtcTimestamp(std::chrono::system_clock::time_point time);
