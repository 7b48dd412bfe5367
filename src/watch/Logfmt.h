#pragma once

#include <chrono>
#include <string>

#include "logfmt/LogLines.h"

// zorbalin-watch's log lines on standard error, one a line, in logfmt as the
// exporter writes them (LogLines.h):
//     time=2026-12-15T03:16:30.123Z level=warn msg=down server="Serwer 1" host=10.0.0.7:26001
// A nick's control characters are escaped too, so one event stays one line.

// One line in logfmt, without its newline.
std::string LogfmtLine(std::chrono::system_clock::time_point time, LogLevel level,
                       std::string_view message, const std::vector<LogField>& fields);

// "2026-12-15T03:16:30Z": the time in UTC to the second, as the messages'
// JSON carries it.
std::string UtcTimestamp(std::chrono::system_clock::time_point time);
