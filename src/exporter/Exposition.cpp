/*
 * Builds a Prometheus text exposition by appending to one string, m_text. The caller writes a
 * family's header with family() and then its lines with sample(); nothing checks that order or the
 * names, so it is the caller's to keep. Label values and help texts are escaped on the way in,
 * names are written as given.
 */
#include "exporter/Exposition.h"

#include <charconv>
#include <cmath>

namespace {

const char* TypeName(Exposition::Type type) {
    switch (type) {
        case Exposition::Type::Gauge:
            return "gauge";
        case Exposition::Type::Counter:
            return "counter";
        case Exposition::Type::Histogram:
            return "histogram";
    }
    // Reached only for a value outside the enumeration.
    return "untyped";
}

// HELP text escapes backslash and line feed only.
std::string EscapeHelp(std::string_view help) {
    std::string escaped;
    for (const char c : help) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string FormatValue(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }
    // Ample for the shortest form of any double, which takes at most 24 characters.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc{}) {
        return "NaN";
    }
    return std::string(buffer, end);
}

std::string EscapeLabelValue(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    // Going byte by byte is fine for UTF-8: the bytes of a multi-byte character are all 0x80 or
    // above and never equal one of the three escaped here.
    for (const char c : value) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '"') {
            escaped += "\\\"";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string CutToCharacters(std::string_view utf8, std::size_t characters) {
    // Counts the characters begun so far. For "żab" cut to 2 they begin at bytes 0, 2 and 3; at
    // byte 3 two have already begun, so the first three bytes, "ża", are returned.
    std::size_t started = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Every byte but a continuation byte (10xxxxxx) starts a character.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && started++ == characters) {
            return std::string(utf8.substr(0, i));
        }
    }
    return std::string(utf8);
}

void Exposition::family(std::string_view name, Type type, std::string_view help) {
    m_text += "# HELP ";
    m_text += name;
    m_text += ' ';
    m_text += EscapeHelp(help);
    m_text += "\n# TYPE ";
    m_text += name;
    m_text += ' ';
    m_text += TypeName(type);
    m_text += '\n';
}

void Exposition::sample(std::string_view name, const std::vector<Label>& labels, double value) {
    m_text += name;
    // Without labels the braces are left out: "up 1", against "up{a=\"x\",b=\"y\"} 1" with two.
    if (!labels.empty()) {
        m_text += '{';
        bool first = true;
        for (const auto& [label, labelValue] : labels) {
            if (!first) {
                m_text += ',';
            }
            first = false;
            m_text += label;
            m_text += "=\"";
            m_text += EscapeLabelValue(labelValue);
            m_text += '"';
        }
        m_text += '}';
    }
    m_text += ' ';
    m_text += FormatValue(value);
    m_text += '\n';
}
