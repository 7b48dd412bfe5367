/*
 * Turns the exporter's command line into a ParsedCommandLine and writes the --help text, both
 * driven by one constant table of options. The parser looks each argument up by its name and hands
 * the value to that entry's set function, which checks it and stores it in ExporterOptions; a
 * false from there becomes a usage error. Entries for help and version carry another action
 * instead, which ends the parsing at once. The help walks the same table and runs each entry's
 * shown function on default-made options, so a default is written down only where ExporterOptions
 * gives it.
 */
#include "exporter/ExporterOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "exporter/Exposition.h"
#include "logfmt/LogOptions.h"
#include "query/ExitStatus.h"

namespace {

// The whole text has to be one finite number. from_chars skips no leading space and stops at the
// first character it cannot use, so "5s" fails because stop is not end. It does read "inf" and
// "nan", which is why isfinite is asked too. "1e2" is accepted as 100.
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

std::string SecondsText(std::chrono::milliseconds time) {
    // Divided as a double, since whole-number division would lose the fraction: 2500 ms is shown
    // as 2.5, not 2.
    return FormatValue(static_cast<double>(time.count()) / 1000);
}

using Action = ParsedCommandLine::Action;

// One option: how it is written, what the help says of it and what it does.
// Both the parsing and the help are made from the table below.
struct Option {
    const char* name;
    const char* shortName;  // nullptr: none
    const char* value;      // as the help names it; nullptr: the option takes none
    const char* help;
    // The default as the help shows it; nullptr: the help shows none.
    std::string (*shown)(const ExporterOptions& defaults);
    // Run for an option that sets something; the others end the parsing.
    Action action;
    // Takes the value (empty for an option without one); false when it
    // cannot be used.
    bool (*set)(ExporterOptions& options, const std::string& value);
};

// The help lists the options in this order. The functions capture nothing, as they must to be
// plain pointers. An entry with Action::Run needs a set function; the others may leave it null,
// because the parser returns before it would call it.
const Option kOptions[] = {
    {"--web.listen-address", nullptr, "HOST:PORT",
     "where to listen for HTTP; 127.0.0.1 is this machine only, :PORT listens on every "
     "interface and [IPv6]:PORT on an IPv6 address",
     [](const ExporterOptions& o) { return o.listen.host + ":" + std::to_string(o.listen.port); },
     Action::Run,
     [](ExporterOptions& o, const std::string& value) {
         // Filled by ParseListenAddress but not passed on: the parser words its own message from
         // the value and the option's name.
         std::string problem;
         const std::optional<ListenAddress> address = ParseListenAddress(value, problem);
         if (address) {
             o.listen = *address;
         }
         return address.has_value();
     }},
    {"--web.config.file", nullptr, "FILE",
     "TLS and basic authentication from FILE, in the Prometheus exporter-toolkit's format: "
     "tls_server_config with cert_file and key_file, basic_auth_users with bcrypt hashes; "
     "other keys are refused",
     nullptr, Action::Run,
     [](ExporterOptions& o, const std::string& value) {
         o.webConfigFile = value;
         // An empty name is refused because an empty webConfigFile means plain HTTP without a
         // password, so "--web.config.file=" would otherwise start an open server without a word.
         return !value.empty();
     }},
    {"--targets", nullptr, "FILE",
     "probe only the servers in FILE, a server list like Zorbalin's config.cfg (a name ending "
     "in .cfg) or one HOST[:PORT] a line; other targets are refused with 403",
     [](const ExporterOptions&) { return std::string("any target"); }, Action::Run,
     [](ExporterOptions& o, const std::string& value) {
         o.targetsFile = value;
         // Empty is refused here as well: an empty targetsFile stands for no restriction at all.
         return !value.empty();
     }},
    {"--probe.max-concurrent", nullptr, "N", "probes running at once, 1 to 1000; more get 503",
     [](const ExporterOptions& o) { return std::to_string(o.maxConcurrentProbes); }, Action::Run,
     [](ExporterOptions& o, const std::string& value) {
         const std::optional<double> n = Number(value);
         // The range comes first, so the cast to int below always fits. The floor comparison
         // refuses fractions: 2.5 fails, 1e2 passes as 100.
         if (!n || *n < 1 || *n > 1000 || *n != std::floor(*n)) {
             return false;
         }
         o.maxConcurrentProbes = static_cast<int>(*n);
         return true;
     }},
    {"--probe.timeout", nullptr, "SECONDS", "the longest a probe waits for the answer, 0.001 to 60",
     [](const ExporterOptions& o) { return SecondsText(o.timeouts.longest); }, Action::Run,
     [](ExporterOptions& o, const std::string& value) {
         // The lower bound is one millisecond, so the stored time-out never rounds down to zero.
         const auto timeout = Seconds(value, 0.001, 60);
         if (timeout) {
             o.timeouts.longest = *timeout;
         }
         return timeout.has_value();
     }},
    {"--timeout-offset", nullptr, "SECONDS",
     "taken off Prometheus' scrape time-out for the probe's own, 0 to 60",
     [](const ExporterOptions& o) { return SecondsText(o.timeouts.offset); }, Action::Run,
     [](ExporterOptions& o, const std::string& value) {
         const auto offset = Seconds(value, 0, 60);
         if (offset) {
             o.timeouts.offset = *offset;
         }
         return offset.has_value();
     }},
    {"--probe.player-metrics", nullptr, nullptr,
     "also export kills, deaths and ping of every player. WARNING: this makes series per "
     "nick; every nick ever seen stays in Prometheus' storage for its retention time, so busy "
     "servers make very many series. Leave it off unless you need it.",
     nullptr, Action::Run,
     [](ExporterOptions& o, const std::string&) {
         o.playerMetrics = true;
         return true;
     }},
    // The log's options are every log-writing program's (LogOptions.h); the
    // exporter says what its levels hold.
    {kLogLevelOption.name, nullptr, kLogLevelOption.value,
     "the least a log line on standard error must weigh: debug (also each failed probe), info "
     "(start, reloads), warn (refused probes) or error (what ends the exporter)",
     [](const ExporterOptions& o) { return std::string(kLogLevelOption.shown(o.log)); },
     Action::Run,
     [](ExporterOptions& o, const std::string& value) {
         return kLogLevelOption.set(o.log, value);
     }},
    {kLogFormatOption.name, nullptr, kLogFormatOption.value, kLogFormatOption.help,
     [](const ExporterOptions& o) { return std::string(kLogFormatOption.shown(o.log)); },
     Action::Run,
     [](ExporterOptions& o, const std::string& value) {
         return kLogFormatOption.set(o.log, value);
     }},
    {"--help", "-h", nullptr, "print this help and exit", nullptr, Action::Help, nullptr},
    {"--version", nullptr, nullptr, "print the version and exit", nullptr, Action::Version,
     nullptr},
};

// `text` in lines within 79 columns, each indented by 8.
std::string Wrapped(const std::string& text) {
    constexpr std::size_t kWidth = 79;
    const std::string indent(8, ' ');
    std::string lines;
    std::string line = indent;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string word = text.substr(start, end - start);
        // A line longer than the indent already holds a word. Without this test an overlong first
        // word would push out a line of nothing but spaces.
        if (line.size() > indent.size() && line.size() + 1 + word.size() > kWidth) {
            lines += line + "\n";
            line = indent;
        } else if (line.size() > indent.size()) {
            line += ' ';
        }
        line += word;
        // Steps over the space; after the last word it lies past the end of the text, which ends
        // the loop.
        start = end + 1;
    }
    return lines + line + "\n";
}

}  // namespace

std::string ExporterHelp() {
    std::string help =
        "Usage: zorbalin-exporter [OPTION]...\n"
        "Prometheus exporter for IGI 2: Covert Strike dedicated servers. Prometheus\n"
        "scrapes /probe?target=HOST[:PORT] (port 26001 when left out); each scrape\n"
        "asks that server for its status over UDP and answers with its metrics.\n"
        "/metrics gives the exporter's own metrics, /sd the --targets list for\n"
        "Prometheus' HTTP service discovery. SIGHUP (not on Windows) or POST\n"
        "/-/reload reads the --targets file again (a bad one keeps the old list);\n"
        "GET /-/healthy and /-/ready answer 200. Logs go to standard error.\n"
        "\n";
    // Never parsed into, so the help shows the built-in defaults even when other options came
    // before --help.
    const ExporterOptions defaults;
    for (const Option& option : kOptions) {
        help += "  ";
        if (option.shortName) {
            help += std::string(option.shortName) + ", ";
        }
        help += option.name;
        if (option.value) {
            help += std::string("=") + option.value;
        }
        help += "\n";
        std::string text = option.help;
        if (option.shown) {
            text += " (default: " + option.shown(defaults) + ")";
        }
        help += Wrapped(text);
    }
    // The exit statuses come in Windows-1250 and the rest of the help is UTF-8, so they are
    // converted before being joined.
    return help + "\n" + cp1250::ToUtf8(ExitStatusHelp(Program::Exporter, "Exit status:"));
}

// Starts at index 1, as the first argument is the program's name; with nothing after it the
// defaults are returned with Action::Run. The first problem ends the parsing. An option given
// twice keeps its last value.
ParsedCommandLine ParseExporterCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    // Returns a copy of the result, whose options still hold what earlier arguments set; the
    // action tells the caller that it is a usage error.
    const auto fail = [&parsed](const std::string& problem) {
        parsed.action = Action::UsageError;
        // The arguments are UTF-8; the message is ours, in Windows-1250.
        parsed.problem = cp1250::FromUtf8(problem);
        return parsed;
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Only the first equals sign splits, so a value may hold more of them: "--targets=a=b"
        // names the file "a=b". Without one, substr takes the whole argument as the name.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        // Names must match exactly, so a shortened option or a stray word ends up as unknown.
        const Option* const option =
            std::find_if(std::begin(kOptions), std::end(kOptions), [&](const Option& o) {
                return name == o.name || (o.shortName && name == o.shortName);
            });
        if (option == std::end(kOptions)) {
            return fail("unknown option '" + argument + "'");
        }
        if (!option->value) {
            // Tests for the sign, not for a value, so "--help=" is refused too.
            if (equals != std::string::npos) {
                return fail(name + " takes no value");
            }
            // Later arguments are not looked at: "--help --bogus" gives the help, while "--bogus
            // --help" is a usage error.
            if (option->action != Action::Run) {
                parsed.action = option->action;
                return parsed;
            }
            option->set(parsed.options, {});
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, even with leading dashes, and the
            // increment keeps the loop from reading it as an option.
            value = arguments[++i];
        } else {
            return fail(name + " needs a value");
        }
        if (!option->set(parsed.options, value)) {
            return fail("bad value '" + value + "' for " + name);
        }
    }
    return parsed;
}
