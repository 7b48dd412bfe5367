#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The Prometheus text exposition format (version 0.0.4), written by hand:
// Debian packages no Prometheus client library for C++, and what we expose is
// a handful of families. Every text here is UTF-8.

// The Content-Type of an exposition.
inline constexpr char kExpositionContentType[] = "text/plain; version=0.0.4; charset=utf-8";

// One label of a sample: name and value (UTF-8, escaped when written).
using Label = std::pair<std::string, std::string>;

class Exposition {
public:
    enum class Type { Gauge, Counter, Histogram };

    // Starts a metric family: its HELP and TYPE lines. The samples that
    // follow belong to it until the next family.
    void family(std::string_view name, Type type, std::string_view help);

    // One sample line of the current family; `name` may carry a suffix of it
    // (_bucket, _sum, _count).
    void sample(std::string_view name, const std::vector<Label>& labels, double value);
    void sample(std::string_view name, double value) { sample(name, {}, value); }

    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// A sample value as the format writes it: the shortest text that reads back
// as the same double, "+Inf", "-Inf" or "NaN".
std::string FormatValue(double value);

// A label value with backslash, double quote and line feed escaped.
std::string EscapeLabelValue(std::string_view value);

// The first `characters` characters of a UTF-8 text, cut between two
// characters, never inside one.
std::string CutToCharacters(std::string_view utf8, std::size_t characters);
