/*
 * Turns one event into one line of text, as logfmt or JSON, and maps levels and formats to their
 * words and back. FormatLogLine puts the time, level and message first and then the caller's
 * fields in their order. JsonString does the escaping for both formats, reached in logfmt through
 * LogfmtValue when a value needs quotes. Nothing here keeps state or writes anything, so the
 * functions can run in several threads at once.
 */
#include "logfmt/LogLines.h"

#include <array>
#include <chrono>
#include <utility>

#include "base/UtcTime.h"

namespace {

struct Names {
    LogLevel level;
    const char* name;
};
// LevelName and ParseLogLevel both search this table, so a level's two directions cannot disagree.
// A new level needs a row here, or it is shown as "info" and its word is refused.
constexpr std::array<Names, 4> kLevels = {{{LogLevel::Debug, "debug"},
                                           {LogLevel::Info, "info"},
                                           {LogLevel::Warn, "warn"},
                                           {LogLevel::Error, "error"}}};

// A logfmt value goes in quotes when it could not be read back without
// them: empty, or with a space, a control character, '=', a quote or a
// backslash. Letters beyond ASCII (UTF-8) need none.
bool NeedsQuotes(std::string_view value) {
    if (value.empty()) {
        return true;
    }
    for (const char c : value) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
        // character without the cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7f || c == '=' || c == '"' || c == '\\') {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string LogfmtValue(std::string_view value) {
    // Quoted values are escaped as JSON strings are, which logfmt readers
    // (go-logfmt, Loki's) unescape.
    return NeedsQuotes(value) ? JsonString(value) : std::string(value);
}

const char* LevelName(LogLevel level) {
    for (const Names& names : kLevels) {
        if (names.level == level) {
            return names.name;
        }
    }
    // Reached only by a value outside the table, so callers always get a string and never null.
    return "info";
}

// The match is exact: "warn" is found, "WARN" and "warning" give nullopt.
std::optional<LogLevel> ParseLogLevel(const std::string& name) {
    for (const Names& names : kLevels) {
        if (name == names.name) {
            return names.level;
        }
    }
    return std::nullopt;
}

const char* FormatName(LogFormat format) {
    return format == LogFormat::Json ? "json" : "logfmt";
}

std::optional<LogFormat> ParseLogFormat(const std::string& name) {
    if (name == "logfmt") {
        return LogFormat::Logfmt;
    }
    if (name == "json") {
        return LogFormat::Json;
    }
    return std::nullopt;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The cast keeps UTF-8 bytes from 0x80 up out of this branch; they are copied as
                // they are.
                if (static_cast<unsigned char>(c) < 0x20) {
                    constexpr char kHex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xf];
                    out += kHex[c & 0xf];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string FormatLogLine(LogFormat format, std::chrono::system_clock::time_point time,
                          LogLevel level, std::string_view message,
                          const std::vector<LogField>& fields) {
    std::string line;
    if (format == LogFormat::Json) {
        // Every value is a JSON string, numbers too: a field with the value 5 comes out as "5" in
        // quotes.
        line = "{\"time\":" + JsonString(UtcTimeText(time, UtcForm::Milliseconds)) +
               ",\"level\":" + JsonString(LevelName(level)) + ",\"msg\":" + JsonString(message);
        for (const LogField& field : fields) {
            line += "," + JsonString(field.key) + ":" + JsonString(field.value);
        }
        return line + "}\n";
    }
    line = "time=" + UtcTimeText(time, UtcForm::Milliseconds) + " level=" + LevelName(level) +
           " msg=" + LogfmtValue(message);
    for (const LogField& field : fields) {
        // The key goes out bare, so one with a blank or '=' would break the line's pairs. A
        // newline in a value is escaped, which keeps an event on one line.
        line += " " + field.key + "=" + LogfmtValue(field.value);
    }
    return line + "\n";
}
