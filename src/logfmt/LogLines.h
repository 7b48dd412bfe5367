#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Log lines as Prometheus' own exporters write them, one line per event, in
// logfmt (time=... level=info msg="...") or JSON, so that the journal, Loki
// and the like read them without a parser of their own. Every text in them
// is UTF-8. zorbalin-exporter and zorbalin-watch both write these.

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
    LogField(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}
    std::string key;
    std::string value;
};

// One line, with its newline. The time is UTC to the millisecond.
std::string FormatLogLine(LogFormat format, std::chrono::system_clock::time_point time,
                          LogLevel level, std::string_view message,
                          const std::vector<LogField>& fields);

// One value as logfmt writes it: quoted, and escaped as a JSON string, when
// it could not be read back without (empty, or with a blank, a control
// character, '=', a quote or a backslash).
std::string LogfmtValue(std::string_view value);

// `text` as a JSON string, with its quotes.
std::string JsonString(std::string_view text);
