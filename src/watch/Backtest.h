#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Text.h"
#include "journal/JournalReader.h"
#include "query/ServerAddress.h"
#include "rules/RuleEngine.h"

// zorbalin-watch --backtest: the poll journal of a server replayed through
// the rules, with the times it recorded, as the live service would have
// decided on the same polls. The live service gives its engine each poll
// as the journal records it (PollOfRecord of the record it journals), so
// that a replay decides exactly as it did, decision line for decision line.
// Nothing here sends, and nothing writes but the caller's printing.

// The poll the rules take from one record: the reply read whole or not, or
// an unanswered poll where the record holds no reply.
rules::Poll PollOfRecord(const journal::Record& record);

// The journal's name of a listed server.
journal::Server JournalServerOf(const ServerAddress& server);

// The listed servers to replay, in the list's order: every one, or those
// `name` names (the list's name, or HOST:PORT; any case of ASCII letters).
// Empty when `name` names none.
std::vector<std::size_t> BacktestServers(const std::vector<ServerAddress>& servers,
                                         const std::optional<Text>& name);

// What a replay read of a server's journal.
struct ReplayCount {
    std::size_t answered = 0;
    std::size_t unanswered = 0;
    journal::ReadDamage damage;
};

// Replays the records with from <= at < until through `engine` in the order
// the journal holds them; each decision goes to `decided` as it is made.
ReplayCount Replay(const journal::JournalReader& journal, rules::WallTime from,
                   rules::WallTime until, rules::RuleEngine& engine,
                   const std::function<void(const rules::Decision&)>& decided);

// The back-test's summary: per rule, its decisions by kind (each kind
// counted apart for a dry run's "would") and the players they concern.
class BacktestTally {
public:
    explicit BacktestTally(const rules::RuleSet& rules);

    void add(const rules::Decision& decision);

    // One line per rule of the file, in its order, UTF-8:
    //     ping: 5 decisions (3 would warn, 2 would kick), 3 players
    //     names: no decision
    std::vector<std::string> lines() const;

private:
    struct RuleCount {
        std::map<std::pair<bool, rules::DecisionKind>, int> kinds;  // (dry run, kind)
        std::set<Text> players;                                     // nicks
        int decisions = 0;
    };
    std::vector<Text> m_order;
    std::map<Text, RuleCount> m_rules;
};

// The word a decision's kind goes by in the summary.
std::string KindWord(rules::DecisionKind kind);
