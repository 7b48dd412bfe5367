#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The exporter's log: one line per event on standard error, in logfmt
// (time=... level=info msg="...") or JSON, as Prometheus' own exporters
// write it, so that the journal, Loki and the like read it without a parser
// of their own. Every text in it is UTF-8.

enum class LogLevel { Debug, Info, Warn, Error };
enum class LogFormat { Logfmt, Json };

// "debug", "info", "warn", "error" and back.
const char* LevelName(LogLevel level);
std::optional<LogLevel> ParseLogLevel(const std::string& name);
// "logfmt", "json" and back.
const char* FormatName(LogFormat format);
std::optional<LogFormat> ParseLogFormat(const std::string& name);

// One key and its value, UTF-8. The keys are ours, plain ASCII words.
struct LogField {
    std::string key;
    std::string value;
};

// One line, with its newline. The time is UTC to the millisecond.
std::string FormatLogLine(LogFormat format, std::chrono::system_clock::time_point time,
                          LogLevel level, std::string_view message,
                          const std::vector<LogField>& fields);

// `text` as a JSON string, with its quotes.
std::string JsonString(std::string_view text);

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
