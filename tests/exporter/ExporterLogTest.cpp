// The exporter's log lines, its answer to Prometheus' service discovery and
// the reload of its targets: what a log reader, Prometheus and an operator
// who edits the list get.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/Failure.h"
#include "exporter/Exporter.h"
#include "exporter/Log.h"
#include "exporter/ServiceDiscovery.h"
#include "exporter/TargetReload.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// 2026-12-15 03:04:05.678 UTC.
const std::chrono::system_clock::time_point kTime =
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + 3h + 4min + 5s + 678ms;

TEST(LogLine, QuotesAndEscapesWhatWouldNotReadBack) {
    struct Case {
        std::string value;
        const char* logfmt;  // as the value stands after "k="
        const char* json;    // as it stands after "\"k\":"
        const char* why;
    };
    const Case cases[] = {
        {"plain", "plain", R"("plain")", "a word needs no quotes"},
        {"", R"("")", R"("")", "an empty value still shows"},
        {"two words", R"("two words")", R"("two words")", "a space"},
        {"a=b", R"("a=b")", R"("a=b")", "an equals sign would start a key"},
        {R"(say "hi")", R"("say \"hi\"")", R"("say \"hi\"")", "quotes"},
        {R"(C:\lists\config.cfg)", R"("C:\\lists\\config.cfg")", R"("C:\\lists\\config.cfg")",
         "backslashes, as in a Windows path"},
        {"line one\nline two\r", R"("line one\nline two\r")", R"("line one\nline two\r")",
         "a newline must not split the line"},
        {"tab\there", R"("tab\there")", R"("tab\there")", "a tab"},
        {std::string("bell\x07", 5), R"("bell\u0007")", R"("bell\u0007")",
         "another control character"},
        {"Zażółć", "Zażółć", R"("Zażółć")", "Polish letters stay UTF-8, unquoted"},
        {"Gęś \"Ł\"", R"("Gęś \"Ł\"")", R"("Gęś \"Ł\"")", "Polish letters in quotes"},
    };
    for (const Case& c : cases) {
        // The whole line is compared, not a part of it, so a lost final newline or a second one
        // fails as well. The 678 ms of kTime become the .678Z that each line starts with.
        EXPECT_EQ(
            FormatLogLine(LogFormat::Logfmt, kTime, LogLevel::Warn, "m", {{"k", c.value}}),
            std::string("time=2026-12-15T03:04:05.678Z level=warn msg=m k=") + c.logfmt + "\n")
            << c.why;
        EXPECT_EQ(
            FormatLogLine(LogFormat::Json, kTime, LogLevel::Warn, "m", {{"k", c.value}}),
            std::string(R"({"time":"2026-12-15T03:04:05.678Z","level":"warn","msg":"m","k":)") +
                c.json + "}\n")
            << c.why;
    }
}

TEST(LogLine, TheMessageIsQuotedLikeAnyValueAndTheTimeIsUtc) {
    // Midnight plus 7 ms shows two things at once: the milliseconds are padded to three digits
    // (.007Z), and a time written in a local zone would not read 00:00:00 on most machines.
    const auto early = std::chrono::sys_days{std::chrono::year{2027} / 1 / 2} + 7ms;
    EXPECT_EQ(FormatLogLine(LogFormat::Logfmt, early, LogLevel::Info, "listening on 127.0.0.1:9947",
                            {{"version", "1.2.3"}}),
              "time=2027-01-02T00:00:00.007Z level=info msg=\"listening on 127.0.0.1:9947\" "
              "version=1.2.3\n");
    // With no fields the object must close right after msg, with no comma left hanging.
    EXPECT_EQ(FormatLogLine(LogFormat::Json, early, LogLevel::Error, "bye", {}),
              R"({"time":"2027-01-02T00:00:00.007Z","level":"error","msg":"bye"})"
              "\n");
}

// Four lines are logged at the threshold warn and two come through: the level set is itself
// included. The names are then read and written back, so the parser and the writer cannot drift
// apart.
TEST(LogLevels, OnlyLinesOfTheLevelSetOrAboveAreWritten) {
    std::vector<std::string> lines;
    // The callback keeps a reference to lines, so lines is declared first: locals go in reverse
    // order, and the capture is gone before the vector is.
    const LogCapture capture([&lines](const std::string& line) { lines.push_back(line); });
    SetLogging(LogLevel::Warn, LogFormat::Json);
    Log(LogLevel::Debug, "d");
    Log(LogLevel::Info, "i");
    Log(LogLevel::Warn, "w");
    Log(LogLevel::Error, "e");
    // Level and format belong to no object here, so they would carry over to later tests in the
    // same process, which look for logfmt text. They are set back before the checks because a
    // failing ASSERT leaves the test at once.
    SetLogging(LogLevel::Info, LogFormat::Logfmt);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr(R"("level":"warn","msg":"w")"));
    EXPECT_THAT(lines[1], HasSubstr(R"("level":"error","msg":"e")"));
    for (const char* name : {"debug", "info", "warn", "error"}) {
        // An ASSERT, because the next line dereferences what the parser returned.
        ASSERT_TRUE(ParseLogLevel(name)) << name;
        EXPECT_STREQ(LevelName(*ParseLogLevel(name)), name);
    }
    EXPECT_FALSE(ParseLogLevel("warning")) << "Prometheus' own names only";
}

// Lines written from many threads at once arrive whole, one per event.
TEST(LogLevels, LinesFromManyThreadsArriveWhole) {
    std::vector<std::string> lines;
    // The vector has no lock of its own: the test counts on Log to hand over one line at a time,
    // whichever thread it came from.
    const LogCapture capture([&lines](const std::string& line) { lines.push_back(line); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, since t changes while the threads run and is
        // gone after the loop.
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) {
                Log(LogLevel::Info, "event", {{"thread", std::to_string(t)}});
            }
        });
    }
    // Joined before lines is read, so that no thread is still adding to it; a thread destroyed
    // without a join would also end the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    // 4 threads with 100 events each: a lost line gives fewer.
    ASSERT_EQ(lines.size(), 400u);
    // Google Test's regular expressions on Windows have no brackets: the
    // line is taken apart by hand.
    const std::string tail = " level=info msg=event thread=";
    for (const std::string& line : lines) {
        const std::size_t at = line.find(tail);
        ASSERT_NE(at, std::string::npos) << line;
        // Searching backwards from position 0 can only match at the start, so this is a "starts
        // with" test.
        EXPECT_EQ(line.rfind("time=", 0), 0u) << line;
        // The first space must be the one that opens the tail. Then only the time stands before
        // it, and no piece of another line has slipped in.
        EXPECT_EQ(line.find(' '), at) << line;
        const std::string rest = line.substr(at + tail.size());
        // What remains must be one digit from 0 to 3 and the newline, as in "2\n". The size is
        // tested first so that both characters exist when they are read.
        EXPECT_TRUE(rest.size() == 2 && rest[0] >= '0' && rest[0] <= '3' && rest[1] == '\n')
            << line;
    }
}

// Three servers go in and two targets come out: the third repeats the second in other letter case,
// so the first entry stands and the name "Again" appears nowhere. A server without a name gets an
// empty labels object, not an empty list_name.
TEST(ServiceDiscovery, EachListedServerIsATargetWithItsNameInUtf8) {
    const TargetList list({{.host = "10.0.0.7", .port = 26005, .name = PL("Polski \"Łoś\"")},
                           {.host = "igi2.example.net", .port = 26001, .name = {}},
                           {.host = "IGI2.example.net", .port = 26001, .name = PL("Again")}});
    EXPECT_EQ(ServiceDiscoveryJson(list),
              "[\n"
              "  {\"targets\":[\"10.0.0.7:26005\"],\"labels\":{\"list_name\":\"Polski "
              "\\\"Łoś\\\"\"}},\n"
              "  {\"targets\":[\"igi2.example.net:26001\"],\"labels\":{}}\n"
              "]\n");
    // A default TargetList allows any server, as the reload test shows, but it has none to name.
    // It therefore gives the same empty array as a list with no entries.
    EXPECT_EQ(ServiceDiscoveryJson(TargetList()), "[]\n") << "no list: nothing to scrape";
    EXPECT_EQ(ServiceDiscoveryJson(TargetList(std::vector<ServerAddress>{})), "[]\n")
        << "an empty list";
}

// The reader passed in is steered by broken and counted by reads, so one object goes through a
// failed reload and then a good one without a real file.
TEST(TargetReload, ABadFileKeepsTheListInUseAndTheMetricSaysSo) {
    std::vector<std::string> lines;
    const LogCapture capture([&lines](const std::string& line) { lines.push_back(line); });
    bool broken = false;
    int reads = 0;
    // The first list is handed over ready made; the constructor does not call the reader. That is
    // why reads is 2 after the two reloads below, not 3.
    ReloadableTargets targets(TargetList({{.host = "old", .port = 1, .name = {}}}), "list.txt",
                              [&](const std::string&) {
                                  ++reads;
                                  if (broken) {
                                      throw Failure("list.txt: line 2: bad port");
                                  }
                                  return TargetList({{.host = "new", .port = 2, .name = {}}});
                              });
    // A new Exposition each time, so the text shows the state of this moment only.
    const auto metrics = [&targets] {
        Exposition out;
        targets.writeMetrics(out);
        return out.text();
    };
    // The newlines on both sides pin a whole sample line: a comment that mentions the name does
    // not match, and neither does a value such as 10.
    EXPECT_THAT(metrics(), HasSubstr("\nzorbalin_exporter_targets_last_reload_successful 1\n"))
        << "the list read at start counts";
    // Kept for two checks: that a failed reload leaves this very object in use, and that a good
    // one does not change it for those who still hold it.
    const std::shared_ptr<const TargetList> before = targets.current();

    broken = true;
    // The reader throws, yet reload returns: the failure becomes a result with the message, an
    // error line in the log and a 0 in the metric.
    const ReloadOutcome failed = targets.reload();
    EXPECT_EQ(failed.result, ReloadOutcome::Result::Failed);
    EXPECT_THAT(failed.message, HasSubstr("line 2: bad port"));
    // This compares pointers, so an equal copy of the old list would not pass.
    EXPECT_EQ(targets.current(), before) << "the old list stays in use";
    EXPECT_TRUE(targets.current()->allows({.host = "old", .port = 1, .name = {}}));
    EXPECT_THAT(metrics(), HasSubstr("\nzorbalin_exporter_targets_last_reload_successful 0\n"));
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.back(), HasSubstr("level=error"));
    EXPECT_THAT(lines.back(), HasSubstr("problem=\"list.txt: line 2: bad port\""));

    broken = false;
    // A good reload puts a new list in place of the old one instead of editing it, and turns the
    // metric back to 1.
    EXPECT_EQ(targets.reload().result, ReloadOutcome::Result::Reloaded);
    EXPECT_FALSE(targets.current()->allows({.host = "old", .port = 1, .name = {}}));
    EXPECT_TRUE(targets.current()->allows({.host = "new", .port = 2, .name = {}}));
    EXPECT_TRUE(before->allows({.host = "old", .port = 1, .name = {}}))
        << "a probe that took the old list still has it whole";
    EXPECT_THAT(metrics(), HasSubstr("\nzorbalin_exporter_targets_last_reload_successful 1\n"));
    EXPECT_EQ(reads, 2);

    // This reader shares the counter, so a call to it would raise reads above 2.
    ReloadableTargets none(TargetList(), "", [&](const std::string&) {
        ++reads;
        return TargetList();
    });
    EXPECT_EQ(none.reload().result, ReloadOutcome::Result::NoFile);
    EXPECT_EQ(reads, 2) << "without --targets nothing is read";
    EXPECT_TRUE(none.current()->allows({.host = "any", .port = 3, .name = {}}));
}

// A failed probe is told only at debug, with what an operator needs to
// find the server; a refusal at warn, whatever the level.
TEST(ExporterLog, FailedProbesAtDebugRefusalsAtWarn) {
    std::vector<std::string> lines;
    const LogCapture capture([&lines](const std::string& line) { lines.push_back(line); });
    // The query function answers at once; the "5 s" in its message is only text, and nothing
    // waits.
    Exporter exporter({.timeouts = {},
                       .maxConcurrentProbes = 4,
                       .playerMetrics = false,
                       .targets = TargetList({{.host = "allowed", .port = 26001, .name = {}}})},
                      [](const ServerAddress&, std::chrono::milliseconds) {
                          QueryResult result;
                          result.outcome = {QueryFailure::NoAnswer, "no reply within 5 s"};
                          return result;
                      });
    // Relies on a level above debug being in force, which is why the tests here that change the
    // level set it back to info.
    exporter.probe("allowed", "");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(lines.empty()) << "a failed probe told at info: " << lines.front();

    SetLogging(LogLevel::Debug, LogFormat::Logfmt);
    exporter.probe("allowed", "");
    // This host is not on the list, so it leaves one refusal line and no "probe failed" line: two
    // lines in all for the two probes.
    exporter.probe("elsewhere", "");
    SetLogging(LogLevel::Info, LogFormat::Logfmt);
    ASSERT_EQ(lines.size(), 2u);
    // The request named no port; the log shows the target with 26001 filled in.
    EXPECT_THAT(lines[0], HasSubstr("level=debug msg=\"probe failed\" target=allowed:26001 "
                                    "reason=no_answer problem=\"no reply within 5 s\"\n"));
    EXPECT_THAT(lines[1], HasSubstr("level=warn msg=\"probe refused\" reason=not_allowed"));
    EXPECT_THAT(lines[1], HasSubstr("elsewhere:26001"));
}

}  // namespace
