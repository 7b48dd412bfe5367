/*
 * Reads and shows the log's two options for the table in LogOptions.h, handing the words to the
 * parsers and names of LogLines.
 */
#include "logfmt/LogOptions.h"

#include <optional>

bool SetLogLevel(LogSettings& settings, const std::string& value) {
    const std::optional<LogLevel> level = ParseLogLevel(value);
    // An unknown word leaves the level as it was, and the result alone tells of it.
    settings.lowest = level.value_or(settings.lowest);
    return level.has_value();
}

const char* ShownLogLevel(const LogSettings& settings) {
    return LevelName(settings.lowest);
}

bool SetLogFormat(LogSettings& settings, const std::string& value) {
    const std::optional<LogFormat> format = ParseLogFormat(value);
    settings.format = format.value_or(settings.format);
    return format.has_value();
}

const char* ShownLogFormat(const LogSettings& settings) {
    return FormatName(settings.format);
}
