/*
 * Writes the process figures as metric families and parses the two /proc texts some of them come
 * from. Both parsers cut their text into words and convert the ones they need to numbers, and they
 * give nothing when a needed word is missing or is no number. They take text rather than paths, so
 * they touch no file themselves.
 */
#include "exporter/ProcessMetrics.h"

#include <charconv>
#include <vector>

namespace {

// Succeeds only when the number takes up the whole text, so an empty text or one with trailing
// characters gives nothing.
std::optional<double> Number(std::string_view text) {
    double value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || stop != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The words are views into `text` and must not outlive it. A run of separators makes no empty
// word, so positions count real fields only.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t space = text.find_first_of(" \n", start);
        const std::size_t end = space == std::string_view::npos ? text.size() : space;
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

}  // namespace

void WriteProcessMetrics(const ProcessFigures& figures, Exposition& out) {
    using Type = Exposition::Type;
    // `value` refers to the optional inside `figures`, which outlives this table.
    const struct {
        const char* name;
        Type type;
        const char* help;
        const std::optional<double>& value;
    } metrics[] = {
        {"process_cpu_seconds_total", Type::Counter,
         "Total user and system CPU time spent in seconds.", figures.cpuSeconds},
        {"process_open_fds", Type::Gauge, "Number of open file descriptors.", figures.openFds},
        {"process_max_fds", Type::Gauge, "Maximum number of open file descriptors.",
         figures.maxFds},
        {"process_virtual_memory_bytes", Type::Gauge, "Virtual memory size in bytes.",
         figures.virtualBytes},
        {"process_resident_memory_bytes", Type::Gauge, "Resident memory size in bytes.",
         figures.residentBytes},
        {"process_start_time_seconds", Type::Gauge,
         "Start time of the process since unix epoch in seconds.", figures.startTimeSeconds},
    };
    for (const auto& metric : metrics) {
        // Tested before the family is opened, so an absent figure leaves no heading without a
        // sample.
        if (metric.value) {
            out.family(metric.name, metric.type, metric.help);
            out.sample(metric.name, *metric.value);
        }
    }
}

std::optional<ProcStat> ParseProcStat(std::string_view stat) {
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string_view::npos) {
        return std::nullopt;
    }
    // The fields from the third (state) on; starttime is the 22nd field,
    // vsize the 23rd and rss the 24th (proc(5)).
    const std::vector<std::string_view> fields = Words(stat.substr(nameEnd + 1));
    // The first word after the name is field 3, so field n is at index n - 3: field 22 is
    // fields[19], and at least 22 words are needed to reach field 24.
    constexpr std::size_t kFirst = 3;
    if (fields.size() < 24 - kFirst + 1) {
        return std::nullopt;
    }
    const std::optional<double> start = Number(fields[22 - kFirst]);
    const std::optional<double> size = Number(fields[23 - kFirst]);
    const std::optional<double> resident = Number(fields[24 - kFirst]);
    if (!start || !size || !resident) {
        return std::nullopt;
    }
    return ProcStat{.startTicks = *start, .virtualBytes = *size, .residentPages = *resident};
}

std::optional<double> ParseBootTime(std::string_view stat) {
    std::size_t start = 0;
    while (start < stat.size()) {
        std::size_t end = stat.find('\n', start);
        if (end == std::string_view::npos) {
            end = stat.size();
        }
        const std::vector<std::string_view> words = Words(stat.substr(start, end - start));
        // The exact word count and name pass over the other lines; "btime 1700000000" gives
        // 1700000000.
        if (words.size() == 2 && words[0] == "btime") {
            return Number(words[1]);
        }
        // For a last line without a newline this goes past the size and ends the loop.
        start = end + 1;
    }
    return std::nullopt;
}
