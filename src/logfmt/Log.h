#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "logfmt/LogLines.h"

// The process's log: its lines (LogLines.h) on standard error, written by
// zorbalin-exporter and zorbalin-watch alike.

// What the log writes and how; the default is info and up, logfmt.
struct LogSettings {
    LogLevel lowest = LogLevel::Info;
    LogFormat format = LogFormat::Logfmt;
};

// Set once at start, from the command line (LogOptions.h).
void SetLogging(const LogSettings& settings);

// Whether an event of `level` is written: to skip making the fields of one
// that is not.
bool Logs(LogLevel level);

// Writes one line, whole, from any thread, stamped with the time of now.
// The line is made before the one lock, which is held only for the write.
// A message of ours in Windows-1250 (one naming a list's server or a file)
// comes through cp1250::ToUtf8.
void Log(LogLevel level, std::string_view message, const std::vector<LogField>& fields = {});

// One line still to be written: for code that says what to log, and leaves
// when and how to the writer.
struct LogEntry {
    LogLevel level = LogLevel::Info;
    std::string message;
    std::vector<LogField> fields;
};
void Log(const LogEntry& entry);

// Where the lines go instead of standard error while the returned object
// lives: for the tests.
class LogCapture {
public:
    explicit LogCapture(std::function<void(const std::string& line)> sink);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
};
