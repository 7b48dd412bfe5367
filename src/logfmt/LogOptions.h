#pragma once

#include <string>

#include "logfmt/Log.h"

// --log.level=LEVEL and --log.format=FORMAT: the log's two options, named,
// read and shown alike by every program that writes the log, as
// Prometheus' own exporters take them. Each program puts them in its own
// command line (a table of its own, or Qt's parser).
struct LogOption {
    const char* name;   // "--log.level"
    const char* value;  // "LEVEL", as the help names it
    const char* help;   // what it chooses, and from which words
    // Takes the value into `settings`; false when it is none of the words.
    bool (*set)(LogSettings& settings, const std::string& value);
    // The word for what `settings` hold: the default, as the help shows it.
    const char* (*shown)(const LogSettings& settings);
};

bool SetLogLevel(LogSettings& settings, const std::string& value);
const char* ShownLogLevel(const LogSettings& settings);
bool SetLogFormat(LogSettings& settings, const std::string& value);
const char* ShownLogFormat(const LogSettings& settings);

inline constexpr LogOption kLogLevelOption{
    "--log.level", "LEVEL",
    "the least a log line on standard error must weigh: debug, info, warn or error", SetLogLevel,
    ShownLogLevel};
inline constexpr LogOption kLogFormatOption{"--log.format", "FORMAT",
                                            "how log lines are written: logfmt or json",
                                            SetLogFormat, ShownLogFormat};
inline constexpr LogOption kLogOptions[] = {kLogLevelOption, kLogFormatOption};
