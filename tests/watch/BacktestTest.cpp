#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        std::optional<Text> name;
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

rules::Decision Made(const char* rule, rules::DecisionKind kind, bool dryRun,
                     const char* nick = nullptr) {
    rules::Decision decision;
    decision.rule = PL(rule);
    decision.kind = kind;
    decision.dryRun = dryRun;
    if (nick != nullptr) {
        rules::PolledPlayer player;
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
    EXPECT_EQ(tally.lines(),
              (std::vector<std::string>{
                  "ping: 4 decisions (3 would warn, 1 would kick), 2 players",
                  "names: no decision",
                  "nocny restart: 3 decisions (1 announce, 1 hook, 1 would announce), 0 players",
                  "guards: 1 decision (1 pause), 0 players",
              }));
}

}  // namespace
