// What the exporter reads from outside: the command line, the targets file,
// the target parameter and Prometheus' scrape time-out header.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "exporter/ExporterOptions.h"
#include "exporter/ProbeMetrics.h"
#include "exporter/ProbeRequest.h"
#include "exporter/TargetList.h"
#include "support/WorkingFolder.h"

namespace {

using namespace std::chrono_literals;

TEST(ProbeTimeout, IsTheScrapeTimeoutLessTheOffsetAtMostTheLongest) {
    // With these two limits each row can be worked out by hand: 3 s less 500 ms is 2500 ms; 10 s
    // less 500 ms is 9500 ms and is cut to 5000 ms; 0.5 s is no longer than the offset, so half of
    // it, 250 ms, is used where a subtraction would leave nothing to wait.
    const ProbeTimeouts timeouts{.longest = 5000ms, .offset = 500ms};
    struct Case {
        std::string header;
        // Empty means that the header is refused. A missing header is no error and gives the
        // longest time-out instead.
        std::optional<std::chrono::milliseconds> timeout;
        const char* why;
    };
    // Half of 0.001 s is 0.5 ms, below what whole milliseconds can hold, so that row shows the
    // result raised to 1 ms and not rounded down to zero.
    const Case cases[] = {
        {"", 5000ms, "no header (curl, a browser): the longest"},
        {"10", 5000ms, "Prometheus' default 10 s: bounded by the longest"},
        {"3", 2500ms, "a short scrape time-out less the offset"},
        {"1.25", 750ms, "fractions of seconds"},
        {"0.5", 250ms, "not longer than the offset: half of it"},
        {"0.001", 1ms, "never less than a millisecond"},
        {"0", std::nullopt, "no time at all is no time-out"},
        {"-3", std::nullopt, "negative"},
        {"10s", std::nullopt, "a unit after the number"},
        {"ten", std::nullopt, "no number"},
        {"nan", std::nullopt, "not a finite number"},
    };
    for (const Case& c : cases) {
        // EXPECT and not ASSERT, so one wrong row does not hide the results of those after it.
        EXPECT_EQ(ProbeTimeout(c.header, timeouts), c.timeout) << c.why;
    }
}

TEST(ProbeTarget, NamesAServerOrSaysWhyNot) {
    struct Case {
        std::string target;
        bool valid;
        // The expected host is a Text while the target is a std::string: the target arrives as
        // bytes from a URL, and the last row checks the conversion between the two.
        Text host;
        std::int32_t port;
        const char* why;
    };
    // The row with the NUL passes its length, 19, because a std::string made from the bare literal
    // would stop after "host". The last row's literal is split before the "d", which is a hex
    // digit and would otherwise be read as part of the escape in front of it.
    const Case cases[] = {
        {"igi2.example.net:26005", true, "igi2.example.net", 26005, "host and port"},
        {"10.0.0.7", true, "10.0.0.7", 26001, "the game's port when left out"},
        {"", false, "", 0, "no target at all"},
        {":26001", false, "", 0, "no host"},
        {"host:0", false, "", 0, "port out of range"},
        {"host:65536", false, "", 0, "port out of range"},
        {"host:x", false, "", 0, "port no number"},
        {"http://host:26001", false, "", 0, "a URL is no server address"},
        {"host name:26001", false, "", 0, "blanks"},
        {std::string("host\0.example:26001", 19), false, "", 0,
         "a NUL would cut the name the system looks up"},
        {"serwer-\xc5\x82\xc3\xb3"
         "d\xc5\xba:1",
         true, PL("serwer-łódź"), 1, "UTF-8 in the URL becomes the channel's Windows-1250"},
    };
    for (const Case& c : cases) {
        // Declared anew for each row, so a text left by an earlier refusal cannot satisfy the
        // check that this one gave a reason.
        std::string problem;
        const std::optional<ServerAddress> server = ProbeTarget(c.target, problem);
        // A wrong verdict ends the test here, since the checks below pick their branch by the
        // result and would compare it with columns meant for the other case. In the refused rows
        // host and port are only fillers.
        ASSERT_EQ(server.has_value(), c.valid) << c.why;
        if (server) {
            EXPECT_EQ(server->host, c.host) << c.why;
            EXPECT_EQ(server->port, c.port) << c.why;
        } else {
            EXPECT_FALSE(problem.empty()) << c.why;
            EXPECT_EQ(problem.find('\n'), std::string::npos) << "one line: " << c.why;
        }
    }
}

TEST(SecondsOfClock, ReadsTheServersClocks) {
    struct Case {
        Text clock;
        // Empty stands for a clock that cannot be read, which must stay distinct from "00:00", a
        // valid clock with zero seconds left.
        std::optional<std::int64_t> seconds;
        const char* why;
    };
    // The number of parts decides their weight: 17:05 is 17 * 60 + 5 = 1025, 1:02:03 is 3600 + 2 *
    // 60 + 3 = 3723, and a single part is seconds already. The last row would come to about 6 *
    // 10^12 seconds, which an int64 can hold, so its refusal asks for a tighter bound than the
    // type's own.
    const Case cases[] = {
        {"17:05", 1025, "minutes and seconds, as servers send the time left"},
        {"00:00", 0, "the map's end"},
        {"1:02:03", 3723, "with hours"},
        {"90", 90, "a plain number of seconds"},
        {"", std::nullopt, "nothing"},
        {"1:2:3:4", std::nullopt, "too many parts"},
        {"12:", std::nullopt, "a part missing"},
        {"-5:00", std::nullopt, "negative"},
        {"5 min", std::nullopt, "words"},
        {"99999999999:00", std::nullopt, "absurdly large"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SecondsOfClock(c.clock), c.seconds) << c.why;
    }
}

TEST(ListenAddress, TakesTheExportersForms) {
    struct Case {
        std::string text;
        bool valid;
        std::string host;
        int port;
        const char* why;
    };
    // Port 0 is accepted here, unlike in a probe's target, because one can listen on a port the
    // system picks but cannot send to port 0. The brackets around an IPv6 address only mark where
    // it ends, so the expected host is without them.
    const Case cases[] = {
        {"127.0.0.1:9947", true, "127.0.0.1", 9947, "address and port"},
        {":9947", true, "0.0.0.0", 9947, "every interface, the Prometheus exporters' form"},
        {"[::1]:9947", true, "::1", 9947, "IPv6 in brackets"},
        {"localhost:0", true, "localhost", 0, "0: the system picks a port"},
        {"9947", false, "", 0, "no colon"},
        {"::1:9947", false, "", 0, "IPv6 without brackets is ambiguous"},
        {"host:65536", false, "", 0, "port out of range"},
        {"host:", false, "", 0, "no port"},
    };
    for (const Case& c : cases) {
        std::string problem;
        const std::optional<ListenAddress> address = ParseListenAddress(c.text, problem);
        // For the refused forms only the missing result is checked; their host and port columns
        // are never compared.
        ASSERT_EQ(address.has_value(), c.valid) << c.why;
        if (address) {
            EXPECT_EQ(address->host, c.host) << c.why;
            EXPECT_EQ(address->port, c.port) << c.why;
        }
    }
}

TEST(ExporterCommandLine, DefaultsAreSafe) {
    // The first element is the program's own name, as in argv, so this is a command line without
    // any options.
    const ParsedCommandLine parsed = ParseExporterCommandLine({"zorbalin-exporter"});
    // Stops here unless the parser says Run, so that the options are compared only for a command
    // line it accepted.
    ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run);
    EXPECT_EQ(parsed.options.listen.host, "127.0.0.1") << "this machine only";
    EXPECT_EQ(parsed.options.listen.port, 9947);
    EXPECT_FALSE(parsed.options.playerMetrics) << "series per nick only when asked";
    EXPECT_EQ(parsed.options.timeouts.offset, 500ms) << "the blackbox exporter's offset";
}

TEST(ExporterCommandLine, ReadsEveryOptionInBothForms) {
    // Mixes "--name=value" with "--name value", where the value is the next element, and ends with
    // a flag that stands alone. A parser that took one element too many or too few after a
    // separate value would misread the options behind it.
    const ParsedCommandLine parsed =
        ParseExporterCommandLine({"zorbalin-exporter", "--web.listen-address=:9100", "--targets",
                                  "servers.txt", "--probe.max-concurrent=7", "--probe.timeout",
                                  "2.5", "--timeout-offset=0.25", "--probe.player-metrics"});
    ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.problem;
    EXPECT_EQ(parsed.options.listen.host, "0.0.0.0");
    EXPECT_EQ(parsed.options.listen.port, 9100);
    EXPECT_EQ(parsed.options.targetsFile, "servers.txt");
    EXPECT_EQ(parsed.options.maxConcurrentProbes, 7);
    // The command line gives seconds, with fractions, and the options hold milliseconds: 2.5
    // becomes 2500 ms and 0.25 below becomes 250 ms.
    EXPECT_EQ(parsed.options.timeouts.longest, 2500ms);
    EXPECT_EQ(parsed.options.timeouts.offset, 250ms);
    EXPECT_TRUE(parsed.options.playerMetrics);
}

TEST(ExporterCommandLine, LogsInfoAsLogfmtUnlessTold) {
    const ExporterOptions defaults = ParseExporterCommandLine({"zorbalin-exporter"}).options;
    EXPECT_EQ(defaults.log.lowest, LogLevel::Info);
    EXPECT_EQ(defaults.log.format, LogFormat::Logfmt);
    // One option is joined to its value and the other separate, and both differ from the defaults
    // checked above, so neither check can pass on an option that was ignored.
    const ParsedCommandLine parsed = ParseExporterCommandLine(
        {"zorbalin-exporter", "--log.level=debug", "--log.format", "json"});
    ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.problem;
    EXPECT_EQ(parsed.options.log.lowest, LogLevel::Debug);
    EXPECT_EQ(parsed.options.log.format, LogFormat::Json);
}

TEST(ExporterCommandLine, RefusesWhatItCannotUse) {
    struct Case {
        std::vector<std::string> arguments;
        const char* why;
    };
    // Each row has a single argument, so the refusal can only come from that one. "--targets"
    // lacks its value because nothing follows it.
    const Case cases[] = {
        {{"--web.listen-address=nowhere"}, "no port"},
        {{"--probe.max-concurrent=0"}, "no probe could ever run"},
        {{"--probe.max-concurrent=2.5"}, "not a whole number"},
        {{"--probe.timeout=0"}, "no time to wait"},
        {{"--timeout-offset=-1"}, "a negative offset"},
        {{"--targets"}, "a value missing"},
        {{"--verbose"}, "an unknown option"},
        {{"--probe.player-metrics=yes"}, "a flag takes no value"},
        {{"127.0.0.1:26001"}, "targets come from Prometheus, not the command line"},
        {{"--log.level=verbose"}, "no such level"},
        {{"--log.format=text"}, "no such format"},
    };
    for (const Case& c : cases) {
        // The program's name goes in front, as the parser expects; without it the row's argument
        // would stand in the name's place.
        std::vector<std::string> arguments = {"zorbalin-exporter"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ParsedCommandLine parsed = ParseExporterCommandLine(arguments);
        EXPECT_EQ(parsed.action, ParsedCommandLine::Action::UsageError) << c.why;
        EXPECT_FALSE(parsed.problem.empty()) << c.why;
    }
}

TEST(ExporterCommandLine, HelpWarnsAboutPerPlayerSeries) {
    EXPECT_EQ(ParseExporterCommandLine({"zorbalin-exporter", "--help"}).action,
              ParsedCommandLine::Action::Help);
    const std::string help = ExporterHelp();
    const std::size_t option = help.find("--probe.player-metrics");
    ASSERT_NE(option, std::string::npos);
    // The search starts at the option, so a warning that stands earlier in the help, about
    // something else, does not count.
    EXPECT_NE(help.find("WARNING", option), std::string::npos);
    EXPECT_NE(help.find("series per nick", option), std::string::npos);
}

// The help and the parser come from one table: every option the help shows
// is one the parser takes, and the defaults it shows are the parser's.
TEST(ExporterCommandLine, TheHelpShowsTheOptionsAndDefaultsTheParserHas) {
    const std::string help = ExporterHelp();
    // An option's line is two blanks, perhaps "-h, ", the long name (group 2) and perhaps "=" with
    // a placeholder in capitals (group 3), with nothing else on it. A match takes the line feeds
    // on both sides, so two option lines need a line of description between them for both to be
    // found.
    const std::regex option(R"(\n  (-h, )?(--[a-z.-]+)(=[A-Z:]+)?\n)");
    int shown = 0;
    // The default-constructed iterator "none" marks the end of the matches.
    for (std::sregex_iterator it(help.begin(), help.end(), option), none; it != none; ++it) {
        ++shown;
        const std::string name = (*it)[2];
        const bool valued = (*it)[3].matched;
        // The "x" is just some value and may well be refused as a bad one, so only the complaint
        // about an unknown option counts as a failure. A flag is passed bare, since a value would
        // be an error of its own.
        const ParsedCommandLine parsed =
            ParseExporterCommandLine({"zorbalin-exporter", valued ? name + "=x" : name});
        EXPECT_EQ(parsed.problem.find("unknown option"), std::string::npos) << name;
    }
    // Without this count a pattern that matched nothing would let the loop above pass unchecked.
    // It has to change whenever an option is added to the help or removed from it.
    EXPECT_EQ(shown, 11) << help;
    const ExporterOptions defaults = ParseExporterCommandLine({"zorbalin-exporter"}).options;
    // Built from the parser's own result, not from literals, so a changed default fails here only
    // if the help does not follow it.
    const std::vector<std::string> shownDefaults = {
        "(default: " + defaults.listen.host + ":" + std::to_string(defaults.listen.port) + ")",
        "(default: " + std::to_string(defaults.maxConcurrentProbes) + ")",
    };
    // The help's lines joined again where they were wrapped.
    const std::string flowing = std::regex_replace(help, std::regex("\n {8}"), " ");
    for (const std::string& shownDefault : shownDefaults) {
        EXPECT_NE(flowing.find(shownDefault), std::string::npos) << shownDefault;
    }
}

TEST(TargetList, APlainListAllowsItsServersOnly) {
    WorkingFolder folder;
    // Four lines for two servers: the comment and the empty line yield none, while the carriage
    // return and the outer blanks must not become part of a host or port.
    WorkingFolder::write("servers.txt",
                         "# our servers\n"
                         "Igi2.Example.net:26005\r\n"
                         "\n"
                         "  10.0.0.7  \n");
    const TargetList list = LoadTargetList("servers.txt");
    ASSERT_EQ(list.servers().size(), 2u);
    struct Case {
        ServerAddress target;
        bool allowed;
        const char* why;
    };
    // Host and port must both match: two rows are refused for one difference each, while upper or
    // lower case in the host makes none.
    const Case cases[] = {
        {{.host = "igi2.example.net", .port = 26005, .name = {}}, true, "a name in other case"},
        {{.host = "10.0.0.7", .port = 26001, .name = {}}, true, "the default port, blanks trimmed"},
        {{.host = "igi2.example.net", .port = 26001, .name = {}}, false, "another port"},
        {{.host = "10.0.0.8", .port = 26001, .name = {}}, false, "another host"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.allows(c.target), c.allowed) << c.why;
    }
    EXPECT_TRUE(TargetList().allows({.host = "anything", .port = 1, .name = {}}))
        << "no list: every target";
}

TEST(TargetList, AServerListIsReadAsTheWindowReadsIt) {
    WorkingFolder folder;
    // This format takes three lines for each server: name, host, port. The loader gets only the
    // file's name, as for a plain list, and has to tell the two apart by itself.
    WorkingFolder::write("config.cfg",
                         "Serwer 1\r\n10.0.0.7\r\n26005\r\nSerwer 2\r\nhost\r\n26001\r\n");
    const TargetList list = LoadTargetList("config.cfg");
    EXPECT_TRUE(list.allows({.host = "10.0.0.7", .port = 26005, .name = {}}));
    EXPECT_TRUE(list.allows({.host = "host", .port = 26001, .name = {}}));
    // Port 26001 is the one an address without a port gets, so this would be allowed if the name's
    // line were read as a plain entry.
    EXPECT_FALSE(list.allows({.host = "Serwer 1", .port = 26001, .name = {}}))
        << "names are no addresses";
}

TEST(TargetList, ABadEntryNamesTheFileAndTheLine) {
    WorkingFolder folder;
    WorkingFolder::write("servers.txt", "10.0.0.7\nhost:99999\n");
    try {
        LoadTargetList("servers.txt");
        // If nothing is thrown, the try block would end quietly and the test would pass; FAIL
        // turns that into a failure.
        FAIL() << "a line that names no server loaded";
    } catch (const Failure& failure) {
        EXPECT_NE(failure.message().find("servers.txt: line 2"), std::string::npos)
            << failure.message();
    }
    try {
        LoadTargetList("missing.txt");
        FAIL() << "a missing list loaded";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), "missing.txt: File not found");
    }
}

}  // namespace
