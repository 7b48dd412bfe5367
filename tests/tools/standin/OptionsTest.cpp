// The stand-in's command line, read in-process: what each option sets, and
// the values it refuses before a port is opened.

#include "standin/Options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin {
namespace {

using namespace std::chrono_literals;

// Takes the words by value because argv needs writable characters that live until ParseArguments
// returns. An empty result stands for options that were accepted; a number is the exit status to
// end with.
std::optional<int> Parse(std::vector<std::string> words, Arguments& args) {
    // Has to come before the pointers are taken: an insertion moves the strings, and a short one
    // may hold its characters inside itself.
    words.insert(words.begin(), "igi2-standin");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // Ends the array as main's argv is ended, but is not counted: {"--login-idle", "30"} gives a
    // count of 3 and four pointers.
    argv.push_back(nullptr);
    return ParseArguments(static_cast<int>(words.size()), argv.data(), args);
}

TEST(StandinOptions, LoginIdleAndDroppedAdministrationTakeTheirRanges) {
    struct Case {
        std::vector<std::string> words;
        std::optional<int> status;
        std::chrono::seconds loginIdle;
        int dropAdmin;
        const char* why;
    };
    // The accepted rows sit on both ends of each range, 1 and 86400 seconds, 0 and 100 percent,
    // and refused rows lie one step outside them.
    const Case cases[] = {
        {{}, std::nullopt, 0s, 0, "without them the console answers every command, as before"},
        {{"--login-idle", "30", "--drop-admin", "30"}, std::nullopt, 30s, 30, "both"},
        {{"--login-idle", "1"}, std::nullopt, 1s, 0, "the shortest idle time"},
        {{"--login-idle", "86400"}, std::nullopt, 86400s, 0, "a day"},
        {{"--drop-admin", "0"}, std::nullopt, 0s, 0, "nothing dropped"},
        {{"--drop-admin", "100"}, std::nullopt, 0s, 100, "everything dropped"},
        {{"--login-idle", "0"}, 64, 0s, 0, "a login forgotten at once could never be used"},
        {{"--login-idle", "86401"}, 64, 0s, 0, "longer than a day"},
        {{"--login-idle", "1m"}, 64, 0s, 0, "seconds only"},
        {{"--drop-admin", "101"}, 64, 0s, 0, "more than all"},
        {{"--drop-admin", "-1"}, 64, 0s, 0, "less than none"},
        {{"--drop-admin", "12.5"}, 64, 0s, 0, "whole percents"},
        {{"--drop-admin"}, 64, 0s, 0, "no value"},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so a value set by one row cannot satisfy the next.
        Arguments args;
        EXPECT_EQ(Parse(c.words, args), c.status) << c.why;
        // In a refused row the expected values are mere fillers; what a failed parse leaves in
        // args is not checked.
        if (!c.status) {
            EXPECT_EQ(args.options.loginIdle, c.loginIdle) << c.why;
            EXPECT_EQ(args.options.dropAdminPercent, c.dropAdmin) << c.why;
        }
    }
}

TEST(StandinOptions, AControlPortOnlyWhenAsked) {
    struct Case {
        std::vector<std::string> words;
        std::optional<int> status;
        // Optional because 0 is a real request, for a free port, and has to differ from no control
        // port at all.
        std::optional<std::uint16_t> port;
        const char* why;
    };
    const Case cases[] = {
        {{}, std::nullopt, std::nullopt, "none without the option: the console is stdin alone"},
        {{"--control-port", "0"}, std::nullopt, 0, "a free port"},
        {{"--control-port", "27000"}, std::nullopt, 27000, "a given one"},
        {{"--control-port", "65536"}, 64, std::nullopt, "no such port"},
        {{"--control-port"}, 64, std::nullopt, "no value"},
    };
    for (const Case& c : cases) {
        Arguments args;
        EXPECT_EQ(Parse(c.words, args), c.status) << c.why;
        if (!c.status) {
            EXPECT_EQ(args.controlPort, c.port) << c.why;
        }
    }
}

TEST(StandinOptions, HelpListsBoth) {
    // Searches for each option together with its value's name, which leaves the rest of the
    // wording and the layout free to change.
    const std::string usage = Usage();
    EXPECT_NE(usage.find("--login-idle SECONDS"), std::string::npos);
    EXPECT_NE(usage.find("--drop-admin PERCENT"), std::string::npos);
}

}  // namespace
}  // namespace standin
