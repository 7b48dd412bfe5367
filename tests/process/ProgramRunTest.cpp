// Running a program without a shell: what arrives as its arguments, what is
// kept of its output, how it ended, and a time limit that ends a program
// which never ends by itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "process/ProgramRun.h"

namespace process {
namespace {

using namespace std::chrono_literals;

// Long enough for any machine to start the helper and let it end; only a
// program that never ends reaches it.
constexpr ProgramLimits kPlenty{.timeLimit = 60s};

// The output without the carriage returns a Windows program's text output
// puts before each line end.
std::string Lines(std::string output) {
    std::erase(output, '\r');
    return output;
}

ProgramRun Helper(std::vector<std::string> arguments, const ProgramLimits& limits = kPlenty) {
    arguments.insert(arguments.begin(), ZB_PROGRAM_HELPER);
    return RunProgram(arguments, limits);
}

// How the helper prints an argument: its length, then its bytes.
std::string Printed(const std::string& argument) {
    return std::to_string(argument.size()) + ":" + argument + "\n";
}

// Nothing here is read by a shell: what would be a shell's command, its
// quoting or its variables arrives as the bytes it was.
TEST(RunProgram, EveryArgumentArrivesByteForByte) {
    const std::vector<std::string> arguments = {
        "plain",
        "two words",
        "",
        "a;b && c | d",
        "$(touch owned) `id` $HOME %PATH%",
        "\"quoted\"",
        "it's",
        "back\\slash\\",
        "\\\\server\\share\\",
        "ends with a quote\"",
        "\\\"",
        "tab\there",
        "*?[x]~ > out < in",
    };
    std::vector<std::string> call = {"args"};
    call.insert(call.end(), arguments.begin(), arguments.end());
    const ProgramRun run = Helper(call);
    ASSERT_TRUE(run.started) << run.startError;
    std::string expected;
    for (const std::string& argument : arguments) {
        expected += Printed(argument);
    }
    EXPECT_EQ(Lines(run.output), expected + "end\n");
    EXPECT_TRUE(run.succeeded());
}

TEST(RunProgram, ExitStatusAndBothOutputsAreKept) {
    struct Case {
        int status;
        const char* why;
    };
    const Case cases[] = {
        {0, "success"},
        {1, "the usual failure"},
        {3, "another status is told as it was"},
        {125, "a high one"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Helper({"exit", std::to_string(c.status)});
        ASSERT_TRUE(run.started) << run.startError;
        EXPECT_FALSE(run.timedOut) << c.why;
        EXPECT_EQ(run.exitCode, c.status) << c.why;
        EXPECT_FALSE(run.signal) << c.why;
        EXPECT_EQ(run.succeeded(), c.status == 0) << c.why;
        EXPECT_EQ(Lines(run.output), "out\nerr\n") << "standard error too: " << c.why;
    }
}

TEST(RunProgram, StandardInputIsEmpty) {
    const ProgramRun run = Helper({"input"});
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_EQ(Lines(run.output), "0\n") << "nothing to read, and the end of it at once";
}

// A program that writes far more than is kept runs to its end all the same:
// the rest is read and counted, not left to fill the pipe and stall it.
TEST(RunProgram, OutputIsKeptUpToItsBoundAndTheRestCounted) {
    struct Case {
        long bytes;
        std::size_t kept;
        const char* why;
    };
    const Case cases[] = {
        {0, 0, "no output"},
        {100, 100, "less than the bound"},
        {16 * 1024, 16 * 1024, "exactly the bound"},
        {16 * 1024 + 1, 16 * 1024, "one byte over"},
        {4 * 1024 * 1024, 16 * 1024, "a flood, many pipes' worth"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Helper({"flood", std::to_string(c.bytes)},
                                      {.timeLimit = 60s, .keptOutputBytes = 16 * 1024});
        ASSERT_TRUE(run.started) << run.startError;
        EXPECT_EQ(run.exitCode, 0) << c.why;
        EXPECT_EQ(run.output, std::string(c.kept, 'x')) << c.why;
        EXPECT_EQ(run.outputBytes, static_cast<std::uint64_t>(c.bytes)) << c.why;
    }
}

TEST(RunProgram, AProgramThatCannotStartSaysWhyAndRunsNothing) {
    struct Case {
        std::vector<std::string> argv;
        const char* why;
    };
    const Case cases[] = {
        {{}, "nothing to run"},
        {{""}, "an empty name"},
        {{"zorbalin-no-such-program-anywhere", "x"}, "a name not found where programs are"},
        {{std::string(ZB_PROGRAM_HELPER) + "-missing"}, "a path to no file"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunProgram(c.argv, kPlenty);
        EXPECT_FALSE(run.started) << c.why;
        EXPECT_FALSE(run.startError.empty()) << c.why;
        EXPECT_FALSE(run.exitCode) << c.why;
        EXPECT_FALSE(run.succeeded()) << c.why;
    }
}

// Only that it was killed and said so: how long the kill took is the
// machine's business, and no wait here is counted on.
TEST(RunProgram, AProgramPastItsTimeLimitIsKilledAndSaysSo) {
    const ProgramRun run = Helper({"forever"}, {.timeLimit = 200ms});
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_TRUE(run.timedOut);
    EXPECT_FALSE(run.exitCode);
    EXPECT_FALSE(run.succeeded());
}

// What MSVCRT's reading of a command line turns back into each argument.
TEST(WindowsCommandLine, QuotesEachArgumentSoTheRuntimeReadsItBack) {
    struct Case {
        std::vector<std::string> argv;
        const char* line;
        const char* why;
    };
    const Case cases[] = {
        {{"prog.exe", "a", "b"}, "prog.exe a b", "nothing to quote"},
        {{"C:\\Program Files\\hook.exe", "x"},
         "\"C:\\Program Files\\hook.exe\" x",
         "the program's name quoted, its backslashes left alone"},
        {{"p", "two words"}, "p \"two words\"", "a blank"},
        {{"p", "tab\there"}, "p \"tab\there\"", "a tab"},
        {{"p", ""}, "p \"\"", "an empty argument still counts"},
        {{"p", "say \"hi\""}, "p \"say \\\"hi\\\"\"", "quotes inside"},
        {{"p", "\"", "x"}, "p \"\\\"\" x", "a lone quote"},
        {{"p", "C:\\dir\\"}, "p C:\\dir\\", "backslashes without a quote are literal"},
        {{"p", "C:\\my dir\\"},
         "p \"C:\\my dir\\\\\"",
         "a trailing backslash doubled before the closing quote"},
        {{"p", "a\\\"b"},
         "p \"a\\\\\\\"b\"",
         "backslashes before a quote doubled, the quote escaped"},
        {{"p", "a\\\\b c"}, "p \"a\\\\b c\"", "backslashes inside, not before a quote"},
        {{"p", "a;b&c|d>e"}, "p a;b&c|d>e", "no shell reads it, so nothing else is quoted"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowsCommandLine(c.argv), c.line) << c.why;
    }
}

}  // namespace
}  // namespace process
