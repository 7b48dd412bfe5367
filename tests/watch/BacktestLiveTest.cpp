// The back-test's promise: a replay of the journal makes exactly the
// decisions the live service made on the same polls, byte for byte. The
// live side is the service's own path for a poll (PollRecords into the
// register and the journal, ServerRules' engine over the same time and
// reply, the decision lines of its log); the replay is RunBacktest over
// the journal that path wrote and a copy of the register it kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "journal/PollJournal.h"
#include "rules/RulesFile.h"
#include "status/StatusReply.h"
#include "support/ExampleRules.h"
#include "support/StatusReplyBuilder.h"
#include "support/WorkingFolder.h"
#include "watch/Backtest.h"
#include "watch/RulesFacts.h"
#include "watch/ServerRules.h"
#include "watch/ServiceRegister.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// 2027-01-04 04:51:00 UTC, with an odd fraction of a millisecond: the
// journal keeps milliseconds, the live clock has more.
const reg::WallTime kStart =
    reg::WallTime(std::chrono::seconds(1'799'020'800) + 4h + 51min) + 123'456'789ns;

// The local time of a machine whose zone is UTC.
rules::CivilTime UtcCivil(rules::WallTime at) {
    const auto day = std::chrono::floor<std::chrono::days>(at);
    const std::chrono::year_month_day date{day};
    const auto seconds = std::chrono::floor<std::chrono::seconds>(at - day).count();
    return {.year = static_cast<int>(date.year()),
            .month = static_cast<int>(static_cast<unsigned>(date.month())),
            .day = static_cast<int>(static_cast<unsigned>(date.day())),
            .minutes = static_cast<int>(seconds / 60),
            .seconds = static_cast<int>(seconds % 60)};
}

struct Seen {
    const char* nick;
    int ping;
};

QueryResult Answered(const std::vector<Seen>& players) {
    StatusReplyBuilder builder;
    for (const Seen& player : players) {
        builder.addPlayer({.nick = PL(player.nick), .ping = IntToText(player.ping)});
    }
    QueryResult result;
    result.reply = builder.build();
    std::vector<Text> elements;
    result.status = DecodeStatusReply(result.reply, elements, result.players);
    result.listed = ListedSlots(result.status);
    return result;
}

QueryResult Unanswered() {
    QueryResult result;
    result.outcome = {QueryFailure::NoAnswer, "no answer within 700 ms"};
    return result;
}

// Twelve minutes of a server polled every 10 s: a steady player, one whose
// ping stays high, a nick with a listed word, a new nick from a banned
// address, a silence in the middle, and the restart's warnings.
QueryResult PollNumber(int i) {
    if (i == 30 || i == 31) {
        return Unanswered();
    }
    std::vector<Seen> players = {{"Ala", 60 + i % 7}, {"Żbik", 380 + i % 40}, {"Kret", 90}};
    if (i >= 5) {
        players.push_back({"[cheat]Olek", 70});
    }
    return Answered(players);
}

TEST(BacktestLive, AReplayMakesTheLiveServicesDecisionsByteForByte) {
    WorkingFolder working;
    const fs::path registerFile = fs::path(working.path()) / "register.sqlite";
    const std::vector<ServerAddress> servers = {
        {.host = "127.0.0.1", .port = 26001, .name = "Turniej"}};
    const rules::RulesOutcome read = rules::ParseRules(kExampleRules, "rules.toml");
    ASSERT_TRUE(std::holds_alternative<rules::RuleSet>(read))
        << rules::Describe(std::get<rules::RulesError>(read), "rules.toml");
    const rules::RuleSet& ruleSet = std::get<rules::RuleSet>(read);

    std::vector<std::string> live;
    {
        reg::PlayerRegister playerRegister(registerFile);
        // Kret plays from the address of a banned nick.
        const reg::RegisterServer server = RegisterServerOf(servers[0]);
        playerRegister.addressesSeen(server, kStart - 24h, {{"Kret", "10.0.0.5"}});
        playerRegister.addBan(server, {.at = kStart - 1h,
                                       .address = "10.0.0.5",
                                       .nick = "Stary",
                                       .limit = reg::BanLimit::Month});
        journal::PollJournal pollJournal(journal::JournalFolderFor(registerFile), 7);
        PollRecords records(playerRegister, servers,
                            [&](std::size_t index, reg::WallTime at, const Text& reply) {
                                pollJournal.record(JournalServerOf(servers[index]), at, reply);
                            });
        ServerRules serverRules(
            {.rules = ruleSet, .server = servers[0], .listed = {server}, .local = UtcCivil});
        ASSERT_FALSE(serverRules.empty());
        for (int i = 0; i < 72; ++i) {
            // As the watcher's loop hands each poll on: one time for the
            // register, the journal and the rules.
            const reg::WallTime at = kStart + i * 10s - i * 7919ns;
            const QueryResult result = PollNumber(i);
            records.polled(0, result, at);
            serverRules.queue(at, result);
            for (const rules::Decision& decision : serverRules.decide(playerRegister)) {
                live.push_back(DecisionLineOf(decision, servers[0]));
            }
        }
    }

    std::vector<std::string> replayed;
    {
        RegisterSnapshot snapshot(registerFile);
        ASSERT_EQ(snapshot.problem(), std::nullopt);
        const RegisterFacts facts(snapshot.playerRegister(), RegisterServerOf(servers[0]),
                                  {RegisterServerOf(servers[0])});
        const std::vector<BacktestedServer> done =
            RunBacktest({.servers = servers,
                         .chosen = {0},
                         .rules = ruleSet,
                         .journalFolder = journal::JournalFolderFor(registerFile),
                         .from = kStart - 1h,
                         .until = kStart + 1h,
                         .facts = [&](std::size_t) -> const rules::RegisterFacts& { return facts; },
                         .local = UtcCivil},
                        [&](const std::string& line) { replayed.push_back(line); });
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].count.answered, 70u);
        EXPECT_EQ(done[0].count.unanswered, 2u);
    }
    // The summary follows the decision lines.
    const auto summary = std::find(replayed.begin(), replayed.end(), "summary:");
    ASSERT_NE(summary, replayed.end());
    EXPECT_EQ(std::vector<std::string>(replayed.begin(), summary), live);
    EXPECT_EQ(replayed.end() - summary, 1 + static_cast<long>(ruleSet.rules.size()));

    // Not two empty lists: the polls make each rule decide, the names rule
    // (enforced) its warning and its kick.
    EXPECT_GE(live.size(), 6u);
    for (auto line = summary + 1; line != replayed.end(); ++line) {
        EXPECT_EQ(line->find("no decision"), std::string::npos) << *line;
    }
}

}  // namespace
