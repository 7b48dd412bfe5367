// The rules as the live service runs them for a server: the polls it
// queues decide exactly what a replay of the journal it wrote decides, and
// the map rotation read back from "sv listmaps".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "journal/JournalReader.h"
#include "journal/PollJournal.h"
#include "rules/RulesFile.h"
#include "support/StatusReplyBuilder.h"
#include "support/WorkingFolder.h"
#include "watch/Backtest.h"
#include "watch/RulesFacts.h"
#include "watch/ServerRules.h"
#include "watch/ServiceRegister.h"

namespace {

using namespace std::chrono_literals;

// Off the second and the millisecond, as a live poll's time is.
const rules::WallTime kStart =
    rules::WallTime(std::chrono::seconds(1'800'000'000)) + std::chrono::nanoseconds(123'456'789);

rules::RuleSet Rules(const std::string& text) {
    rules::RulesOutcome outcome = rules::ParseRules(text, "rules.toml");
    if (const auto* error = std::get_if<rules::RulesError>(&outcome)) {
        ADD_FAILURE() << rules::Describe(*error, "rules.toml");
        return {};
    }
    return std::get<rules::RuleSet>(std::move(outcome));
}

rules::CivilTime Noon(rules::WallTime) {
    return {.year = 2027, .month = 1, .day = 15, .minutes = 12 * 60, .seconds = 0};
}

// Three minutes of polls every three seconds, a silence now and then, a
// player who lags, one with a listed word and one who stays.
TEST(ServerRules, ALiveRunDecidesTheSameLinesAsAReplayOfItsJournal) {
    WorkingFolder folder;
    reg::PlayerRegister playerRegister(std::filesystem::path("register.sqlite"));
    const rules::RuleSet set = Rules(
        "[[rule]]\nname = \"ping\"\npreset = \"ping\"\nmax_ping = 250\nover = \"10s\"\n"
        "grace = \"10s\"\n"
        "[[rule]]\nname = \"names\"\npreset = \"names\"\nmode = \"enforce\"\n"
        "words = [\"hack\"]\ngrace = \"10s\"\n");
    const ServerAddress server{.host = "192.0.2.10", .port = 26001, .name = "Alfa"};
    const std::vector<reg::RegisterServer> listed = {RegisterServerOf(server)};
    const std::filesystem::path journalFolder = "register.journal";
    const journal::Server journalServer = JournalServerOf(server);

    ServerRules live({.rules = set, .server = server, .listed = listed, .local = Noon});
    ASSERT_FALSE(live.empty());
    std::vector<std::string> liveLines;
    {
        journal::PollJournal journal(journalFolder, 7);
        for (int i = 0; i < 60; ++i) {
            const rules::WallTime at = kStart + i * 3s;
            QueryResult result;
            if (i % 7 == 6) {
                result.outcome = {QueryFailure::NoAnswer, "no answer within 700 ms"};
                journal.record(journalServer, at, Text());
            } else {
                result.reply = StatusReplyBuilder()
                                   .addPlayer({.nick = "Kuba", .ping = "400"})
                                   .addPlayer({.nick = "hack_master", .ping = "60"})
                                   .addPlayer({.nick = "Ola", .ping = "70"})
                                   .build();
                journal.record(journalServer, at, result.reply);
            }
            live.queue(at, result);
            // The turns take what waits, sometimes several polls at once.
            if (i % 4 == 3 || i == 59) {
                for (const rules::Decision& decision : live.decide(playerRegister)) {
                    liveLines.push_back(DecisionLineOf(decision, server));
                }
            }
        }
    }

    RegisterFacts facts(playerRegister, RegisterServerOf(server), listed);
    rules::RuleEngine engine({.rules = set,
                              .serverName = server.name,
                              .hostPort = Describe(server),
                              .facts = facts,
                              .local = Noon});
    std::vector<std::string> replayed;
    const ReplayCount count =
        Replay(journal::JournalReader(journalFolder, journalServer), kStart - 1s, kStart + 1h,
               engine, [&](const rules::Decision& decision) {
                   replayed.push_back(DecisionLineOf(decision, server));
               });
    EXPECT_EQ(count.answered + count.unanswered, 60u);
    EXPECT_EQ(count.unanswered, 8u);
    ASSERT_GE(liveLines.size(), 3u) << "Kuba would be warned and kicked, hack_master too";
    EXPECT_EQ(liveLines, replayed);
}

TEST(ServerRules, TheMapsOfAListingAreItsLinesWithoutTheHeadingTheMarkAndTheCount) {
    struct Case {
        std::vector<Text> replies;
        std::vector<Text> maps;
        const char* why;
    };
    const Case cases[] = {
        {{"Map rotation:", "* Sandstorm", "  Chinese Temple", "2 maps"},
         {"Sandstorm", "Chinese Temple"},
         "one reply a line, the one playing marked"},
        {{"Map rotation:\n  Redstone\n* Timberland\n2 maps"},
         {"Redstone", "Timberland"},
         "the lines in one reply"},
        {{"Map rotation:", "0 maps"}, {}, "an empty rotation"},
        {{"Map rotation:", "  10 maps of fun", "1 maps"},
         {"10 maps of fun"},
         "only a count alone is the count"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapsOfListing(c.replies), c.maps) << c.why;
    }
}

}  // namespace
