#include "watch/Logfmt.h"

#include <cstdio>

namespace {

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warn:
            return "warn";
        case LogLevel::Error:
            return "error";
    }
    return "";
}

}  // namespace

// Calendar arithmetic of the standard library, the same on every system.
std::string UtcTimestamp(std::chrono::system_clock::time_point time) {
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

std::string LogfmtValue(const std::string& value) {
    bool quoted = value.empty();
    std::string escaped;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
            quoted = true;
        } else if (c == '\n') {
            escaped += "\\n";
            quoted = true;
        } else if (byte < 0x20 || byte == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            escaped += hex;
            quoted = true;
        } else {
            quoted = quoted || c == ' ' || c == '=';
            escaped += c;
        }
    }
    return quoted ? "\"" + escaped + "\"" : escaped;
}

std::string LogfmtLine(std::chrono::system_clock::time_point time, LogLevel level,
                       const std::string& message, const std::vector<LogField>& fields) {
    std::string line = "time=" + UtcTimestamp(time) + " level=" + LevelName(level) +
                       " msg=" + LogfmtValue(message);
    for (const LogField& field : fields) {
        line += " " + field.first + "=" + LogfmtValue(field.second);
    }
    return line;
}
