#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logfmt/LogLines.h"

// The exporter's log: its lines (LogLines.h) on standard error.

// The process's log: what it writes and how. Set once at start; the
// default is info and up, logfmt.
void SetLogging(LogLevel lowest, LogFormat format);

// Whether an event of `level` is written: to skip making the fields of one
// that is not.
bool Logs(LogLevel level);

// Writes one line, whole, from any thread. The line is made before the one
// lock, which is held only for the write.
// A message of ours in Windows-1250 (one naming a list's server or a file)
// comes through cp1250::ToUtf8.
void Log(LogLevel level, std::string_view message, const std::vector<LogField>& fields = {});

// Where the lines go instead of standard error while the returned object
// lives: for the tests.
class LogCapture {
public:
    explicit LogCapture(std::function<void(const std::string& line)> sink);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
};
