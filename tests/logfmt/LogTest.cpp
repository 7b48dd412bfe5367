// The log lines of the programs beside the window and their one writer:
// what the journal, Loki or a person reading standard error get.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "logfmt/Log.h"
#include "logfmt/LogOptions.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// 2026-12-15 03:04:05.678 UTC.
const std::chrono::system_clock::time_point kTime =
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + 3h + 4min + 5s + 678ms;

// Each value goes through both formats beside a fixed time, level and message, so just the text
// after the key can differ. In logfmt a value is quoted when it is empty or holds a space, an
// equals sign, a quote, a backslash or a control character; JSON quotes each of them.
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
    // Seven milliseconds after midnight early in January tests the zero padding: the time must
    // read 00:00:00.007, not 0:0:0.7.
    const auto early = std::chrono::sys_days{std::chrono::year{2027} / 1 / 2} + 7ms;
    EXPECT_EQ(FormatLogLine(LogFormat::Logfmt, early, LogLevel::Info, "listening on 127.0.0.1:9947",
                            {{"version", "1.2.3"}}),
              "time=2027-01-02T00:00:00.007Z level=info msg=\"listening on 127.0.0.1:9947\" "
              "version=1.2.3\n");
    // With no fields the object closes right after msg, with no comma left over.
    EXPECT_EQ(FormatLogLine(LogFormat::Json, early, LogLevel::Error, "bye", {}),
              R"({"time":"2027-01-02T00:00:00.007Z","level":"error","msg":"bye"})"
              "\n");
}

TEST(LogLevels, OnlyLinesOfTheLevelSetOrAboveAreWritten) {
    std::vector<std::string> lines;
    // The capture's function refers to `lines`, so the capture is declared after it and destroyed
    // first.
    const LogCapture capture([&lines](const std::string& line) { lines.push_back(line); });
    SetLogging({LogLevel::Warn, LogFormat::Json});
    Log(LogLevel::Debug, "d");
    Log(LogLevel::Info, "i");
    Log(LogLevel::Warn, "w");
    Log(LogLevel::Error, "e");
    // Level and format outlast this test, and later ones count on info and logfmt. They are put
    // back before the first ASSERT, which would leave the test on failure.
    SetLogging({LogLevel::Info, LogFormat::Logfmt});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr(R"("level":"warn","msg":"w")"));
    EXPECT_THAT(lines[1], HasSubstr(R"("level":"error","msg":"e")"));
    for (const char* name : {"debug", "info", "warn", "error"}) {
        // ASSERT stops at a name that does not parse, before the result is dereferenced. Parsing a
        // name and naming the level must then undo each other.
        ASSERT_TRUE(ParseLogLevel(name)) << name;
        EXPECT_STREQ(LevelName(*ParseLogLevel(name)), name);
    }
    EXPECT_FALSE(ParseLogLevel("warning")) << "Prometheus' own names only";
}

// Lines written from many threads at once arrive whole, one per event.
TEST(LogLevels, LinesFromManyThreadsArriveWhole) {
    std::vector<std::string> lines;
    // The function appends to a plain vector without a lock, so the test relies on the logger
    // passing it one line at a time.
    const LogCapture capture([&lines](const std::string& line) { lines.push_back(line); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) {
                Log(LogLevel::Info, "event", {{"thread", std::to_string(t)}});
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_EQ(lines.size(), 400u);
    // Google Test's regular expressions on Windows have no brackets: the
    // line is taken apart by hand.
    const std::string tail = " level=info msg=event thread=";
    for (const std::string& line : lines) {
        // `tail` starts with a space, so the first space of the line must be where `tail` is
        // found. That leaves the time as a single word, with nothing of another line pushed into
        // it.
        const std::size_t at = line.find(tail);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_EQ(line.rfind("time=", 0), 0u) << line;
        EXPECT_EQ(line.find(' '), at) << line;
        const std::string rest = line.substr(at + tail.size());
        // A digit from 0 to 3 and the newline are all that may follow, as in "2\n"; a second line
        // run into this one would make the rest longer than two characters.
        EXPECT_TRUE(rest.size() == 2 && rest[0] >= '0' && rest[0] <= '3' && rest[1] == '\n')
            << line;
    }
}

TEST(LogOptions, TakeTheirWordsAndRefuseOthers) {
    LogSettings settings;
    EXPECT_STREQ(kLogLevelOption.shown(settings), "info") << "the default level";
    EXPECT_STREQ(kLogFormatOption.shown(settings), "logfmt") << "the default format";
    EXPECT_TRUE(kLogLevelOption.set(settings, "debug"));
    EXPECT_TRUE(kLogFormatOption.set(settings, "json"));
    // Both settings are off their defaults by now, so a refused word that fell back to the default
    // would show, as would one that was stored.
    EXPECT_FALSE(kLogLevelOption.set(settings, "verbose"));
    EXPECT_FALSE(kLogFormatOption.set(settings, "text"));
    EXPECT_EQ(settings.lowest, LogLevel::Debug) << "a refused word changes nothing";
    EXPECT_EQ(settings.format, LogFormat::Json);
}

TEST(LogEntry, IsWrittenAsItsLevelMessageAndFields) {
    std::vector<std::string> lines;
    const LogCapture capture([&lines](const std::string& line) { lines.push_back(line); });
    Log(LogEntry{
        .level = LogLevel::Warn, .message = "down", .fields = {{"host", "10.0.0.7:26001"}}});
    // Debug lies below info, the level in force here, so this entry must leave no line.
    Log(LogEntry{.level = LogLevel::Debug, .message = "hidden", .fields = {}});
    ASSERT_EQ(lines.size(), 1u) << "below the level set, nothing";
    // Dots and a colon need no quotes in logfmt, and the newline right after the field shows that
    // nothing follows it.
    EXPECT_THAT(lines[0], HasSubstr(" level=warn msg=down host=10.0.0.7:26001\n"));
}

}  // namespace
