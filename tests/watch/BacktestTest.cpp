/*
 * Checks the back-test from the choice of servers to the printed tally. BacktestServers turns an
 * optional name into indices of the server list, RegisterSnapshot gives the run a register it may
 * change, Replay feeds a journal's recorded polls to a rule engine, and BacktestTally counts the
 * decisions into lines of text. Each test drives one of these on its own, so the tally is fed
 * decisions made by hand and the replay runs without rules. Where files are needed they lie in a
 * WorkingFolder made by the test, and times are counted from a fixed Monday, so the clock plays no
 * part.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "journal/PollJournal.h"
#include "support/StatusReplyBuilder.h"
#include "support/WorkingFolder.h"
#include "watch/Backtest.h"

namespace {

TEST(BacktestServers, AreEveryListedOneOrThoseTheNameNames) {
    const std::vector<ServerAddress> servers = {
        {.host = "192.0.2.10", .port = 26001, .name = "Nocne Strzelanie"},
        {.host = "igi2.example.pl", .port = 26015, .name = "Turniej"},
        {.host = "192.0.2.30", .port = 26001, .name = ""},
        {.host = "192.0.2.40", .port = 26001, .name = "Turniej"},
    };
    struct Case {
        // An absent name and an empty one differ: the first chooses the whole list, the second
        // chooses nothing.
        std::optional<Text> name;
        // Indices into the list above, in rising order, so a name shared by two entries gives {1,
        // 3}.
        std::vector<std::size_t> chosen;
        const char* why;
    };
    const Case cases[] = {
        {std::nullopt, {0, 1, 2, 3}, "no --server: every listed one, in the list's order"},
        {Text("nocne strzelanie"), {0}, "the list's name, in any case"},
        {Text("IGI2.example.PL:26015"), {1}, "HOST:PORT, in any case"},
        {Text("192.0.2.30:26001"), {2}, "a server the list gives no name"},
        {Text("Turniej"), {1, 3}, "a name two entries share names both"},
        {Text("192.0.2.10"), {}, "a host without its port names none"},
        {Text(""), {}, "an empty name is no server's, not a nameless one's"},
        {Text("Nocne"), {}, "a part of a name is not the name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BacktestServers(servers, c.name), c.chosen) << c.why;
    }
}

// Builds a decision as an engine would hand it over. Without a nick the player stays unset, which
// is how a decision about the server itself looks to the tally.
rules::Decision Made(const char* rule, rules::DecisionKind kind, bool dryRun,
                     const char* nick = nullptr) {
    rules::Decision decision;
    decision.rule = PL(rule);
    decision.kind = kind;
    decision.dryRun = dryRun;
    if (nick != nullptr) {
        rules::PolledPlayer player;
        // The same number for each nick, so the two players in the tally test can be told apart by
        // nick but not by number.
        player.number = 3;
        player.nick = PL(nick);
        decision.player = player;
    }
    return decision;
}

TEST(BacktestTally, CountsEachRulesDecisionsByKindAndThePlayersTheyConcern) {
    rules::RuleSet rules;
    for (const char* name : {"ping", "names", "nocny restart"}) {
        rules::Rule rule;
        rule.name = PL(name);
        rules.rules.push_back(rule);
    }
    // The tally takes the rule set first, which is how "names" gets its line although no decision
    // of that rule is ever added.
    BacktestTally tally(rules);
    using rules::DecisionKind;
    // One player warned twice and kicked once, another warned: two players.
    tally.add(Made("ping", DecisionKind::Warn, true, "Żbik"));
    tally.add(Made("ping", DecisionKind::Warn, true, "Żbik"));
    tally.add(Made("ping", DecisionKind::Kick, true, "Żbik"));
    tally.add(Made("ping", DecisionKind::Warn, true, "Ala"));
    // The same kind carried out and in a dry run are told apart.
    tally.add(Made("nocny restart", DecisionKind::Announce, false));
    tally.add(Made("nocny restart", DecisionKind::Hook, false));
    tally.add(Made("nocny restart", DecisionKind::Announce, true));
    // The guards' pause, which no rule of the file makes.
    tally.add(Made("", DecisionKind::Paused, false));
    // The lines come in the order of the rules, with the guards last. For "ping", three warnings
    // and one kick make 4 decisions, while Żbik three times and Ala once make 2 players.
    // Carried-out kinds stand before the "would" ones.
    EXPECT_EQ(tally.lines(),
              (std::vector<std::string>{
                  "ping: 4 decisions (3 would warn, 1 would kick), 2 players",
                  "names: no decision",
                  "nocny restart: 3 decisions (1 announce, 1 hook, 1 would announce), 0 players",
                  "guards: 1 decision (1 pause), 0 players",
              }));
}

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Monday 2027-01-04, 00:00 UTC.
const rules::WallTime kMonday{std::chrono::seconds(1'799'020'800)};

TEST(RegisterSnapshot, IsTheRegisterAsItStandsInAPrivateFolderGoneAfterwards) {
    WorkingFolder working;
    const fs::path file = fs::path(working.path()) / "register.sqlite";
    reg::PlayerRegister live(file);
    live.setNote("Ala", "stała bywalczyni", kMonday);
    // Declared outside the block so that the folder's path is still known once the snapshot has
    // been destroyed.
    fs::path copyFolder;
    {
        // Taken while the live register is still open on the same file, and the note just written
        // to it must be in the copy.
        RegisterSnapshot snapshot(file);
        ASSERT_EQ(snapshot.problem(), std::nullopt);
        EXPECT_EQ(snapshot.playerRegister().note("Ala"), "stała bywalczyni");
        copyFolder = snapshot.playerRegister().file().parent_path();
        EXPECT_NE(copyFolder, file.parent_path());
        // What the back-test's register does stays in the copy.
        snapshot.playerRegister().setNote("Ala", "", kMonday + 1s);
    }
    EXPECT_FALSE(fs::exists(copyFolder));
    EXPECT_EQ(live.note("Ala"), "stała bywalczyni");
    // No register yet: an empty one, as a new service starts with.
    const RegisterSnapshot none(fs::path(working.path()) / "none.sqlite");
    EXPECT_EQ(none.problem(), std::nullopt);
    // Asking for a snapshot of a register that does not exist must not create one at that path.
    EXPECT_FALSE(fs::exists(fs::path(working.path()) / "none.sqlite"));
}

TEST(BacktestReplay, ReadsTheWindowsRecordsTheUnansweredOnesAsSuch) {
    WorkingFolder working;
    const fs::path folder = fs::path(working.path()) / "register.journal";
    const journal::Server server{.host = "192.0.2.10", .port = 26001};
    {
        journal::PollJournal poll(folder, 7);
        // Thirty polls ten seconds apart, from 0 s to 290 s, with each third one (i = 2, 5, 8 and
        // so on) recorded as unanswered.
        for (int i = 0; i < 30; ++i) {
            const rules::WallTime at = kMonday + i * 10s;
            if (i % 3 == 2) {
                poll.recordUnanswered(server, at);
            } else {
                poll.record(server, at, StatusReplyBuilder().addPlayers(2).build());
            }
        }
    }
    const rules::RuleSet none;
    // Facts that know nobody: no exemption, no address, no ban. The engine needs some to be built,
    // though with an empty rule set they have nothing to decide.
    struct NoFacts : rules::RegisterFacts {
        bool exempt(const Text&, const std::optional<Text>&) const override { return false; }
        std::optional<Text> addressOf(const Text&, rules::WallTime) const override { return {}; }
        std::optional<BanMatch> banOfAddress(const Text&) const override { return {}; }
        std::optional<BanMatch> banOfAlias(const Text&, const std::optional<Text>&) const override {
            return {};
        }
        int nicksOfAddress(const Text&) const override { return 0; }
    } facts;
    rules::RuleEngine engine({.rules = none,
                              .serverName = "",
                              .hostPort = "192.0.2.10:26001",
                              .facts = facts,
                              .local = [](rules::WallTime) { return rules::CivilTime{}; }});
    // From the 4th poll (included) to the 25th (not).
    const ReplayCount count = Replay(journal::JournalReader(folder, server), kMonday + 30s,
                                     kMonday + 240s, engine, [](const rules::Decision&) {});
    // The window takes i = 3 to 23, which is 21 polls. Of these 5, 8, 11, 14, 17, 20 and 23 went
    // unanswered, which is 7; a window closed at both ends would count 22.
    EXPECT_EQ(count.answered + count.unanswered, 21u);
    EXPECT_EQ(count.unanswered, 7u);
    EXPECT_EQ(count.damage.skippedParts, 0u);
}

}  // namespace
