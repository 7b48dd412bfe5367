#include "exporter/ExporterOptions.h"

#include <charconv>
#include <cmath>
#include <functional>

namespace {

std::optional<double> Number(const std::string& text) {
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::chrono::milliseconds> Seconds(const std::string& text, double low, double high) {
    const std::optional<double> seconds = Number(text);
    if (!seconds || *seconds < low || *seconds > high) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(*seconds * 1000)));
}

}  // namespace

std::string ExporterHelp() {
    return "Usage: zorbalin-exporter [OPTION]...\n"
           "Prometheus exporter for IGI 2: Covert Strike dedicated servers. Prometheus\n"
           "scrapes /probe?target=HOST[:PORT] (port 26001 when left out); each scrape\n"
           "asks that server for its status over UDP and answers with its metrics.\n"
           "/metrics gives the exporter's own metrics.\n"
           "\n"
           "  --web.listen-address=HOST:PORT\n"
           "        where to listen for HTTP (default 127.0.0.1:9947, this machine only;\n"
           "        :9947 listens on every interface)\n"
           "  --targets=FILE\n"
           "        probe only the servers in FILE, a server list like Zorbalin's\n"
           "        config.cfg (a name ending in .cfg) or one HOST[:PORT] a line;\n"
           "        other targets are refused with 403 (default: any target)\n"
           "  --probe.max-concurrent=N\n"
           "        probes running at once, 1 to 1000 (default 100); more get 503\n"
           "  --probe.timeout=SECONDS\n"
           "        the longest a probe waits for the answer (default 5)\n"
           "  --timeout-offset=SECONDS\n"
           "        taken off Prometheus' scrape time-out for the probe's own\n"
           "        (default 0.5)\n"
           "  --probe.player-metrics\n"
           "        also export kills, deaths and ping of every player. WARNING: this\n"
           "        makes series per nick; every nick ever seen stays in Prometheus'\n"
           "        storage for its retention time, so busy servers make very many\n"
           "        series. Leave it off unless you need it.\n"
           "  -h, --help     this help\n"
           "  --version      the version\n";
}

ParsedCommandLine ParseExporterCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    ExporterOptions& options = parsed.options;
    const auto fail = [&parsed](std::string problem) {
        parsed.action = ParsedCommandLine::Action::UsageError;
        parsed.problem = std::move(problem);
        return parsed;
    };
    using Setter = std::function<bool(const std::string&)>;
    const std::vector<std::pair<std::string, Setter>> valued = {
        {"--web.listen-address",
         [&](const std::string& value) {
             std::string problem;
             const std::optional<ListenAddress> address = ParseListenAddress(value, problem);
             if (address) {
                 options.listen = *address;
             }
             return address.has_value();
         }},
        {"--targets",
         [&](const std::string& value) {
             options.targetsFile = value;
             return !value.empty();
         }},
        {"--probe.max-concurrent",
         [&](const std::string& value) {
             const std::optional<double> n = Number(value);
             if (!n || *n < 1 || *n > 1000 || *n != std::floor(*n)) {
                 return false;
             }
             options.maxConcurrentProbes = static_cast<int>(*n);
             return true;
         }},
        {"--probe.timeout",
         [&](const std::string& value) {
             const auto timeout = Seconds(value, 0.001, 60);
             if (timeout) {
                 options.timeouts.longest = *timeout;
             }
             return timeout.has_value();
         }},
        {"--timeout-offset",
         [&](const std::string& value) {
             const auto offset = Seconds(value, 0, 60);
             if (offset) {
                 options.timeouts.offset = *offset;
             }
             return offset.has_value();
         }},
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            parsed.action = ParsedCommandLine::Action::Help;
            return parsed;
        }
        if (argument == "--version") {
            parsed.action = ParsedCommandLine::Action::Version;
            return parsed;
        }
        if (argument == "--probe.player-metrics") {
            options.playerMetrics = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const auto option = std::find_if(valued.begin(), valued.end(),
                                         [&](const auto& entry) { return entry.first == name; });
        if (option == valued.end()) {
            return fail("unknown option '" + argument + "'");
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return fail(name + " needs a value");
        }
        if (!option->second(value)) {
            return fail("bad value '" + value + "' for " + name);
        }
    }
    return parsed;
}
