#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Text.h"
#include "journal/JournalReader.h"
#include "query/ServerAddress.h"
#include "register/PlayerRegister.h"
#include "rules/RuleEngine.h"

// zorbalin-watch --backtest: the poll journal of a server replayed through
// the rules, with the times it recorded, as the live service would have
// decided on the same polls. The live service gives its engine each poll
// as the journal records it (ServerRules.h: PollOfRecord), so that a replay
// decides exactly as it did, decision line for decision line
// (DecisionLineOf).
// Nothing here sends; nothing is written but the register's copy in a
// temporary folder of its own (RegisterSnapshot) and what the caller prints.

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

// The register as it stands, for a back-test to ask without writing to it:
// a copy (reg::CopyRegisterFile) in a folder of its own that only this
// user may enter, under the system's folder for temporary files, removed
// with this. A register file that is not there gives an empty register, as
// a new service would have.
class RegisterSnapshot {
public:
    explicit RegisterSnapshot(const std::filesystem::path& registerFile);
    ~RegisterSnapshot();
    RegisterSnapshot(const RegisterSnapshot&) = delete;
    RegisterSnapshot& operator=(const RegisterSnapshot&) = delete;

    // Why no copy could be made (UTF-8); none when it was.
    const std::optional<std::string>& problem() const { return m_problem; }
    // The copy's register; empty when there is a problem.
    reg::PlayerRegister& playerRegister() { return *m_register; }

private:
    std::filesystem::path m_folder;
    std::optional<std::string> m_problem;
    std::unique_ptr<reg::PlayerRegister> m_register;
};

// The word a decision's kind goes by in the summary.
std::string KindWord(rules::DecisionKind kind);

// One back-test over the journal of the chosen servers.
struct BacktestSetup {
    const std::vector<ServerAddress>& servers;  // the server list
    std::vector<std::size_t> chosen;            // BacktestServers
    const rules::RuleSet& rules;
    std::filesystem::path journalFolder;  // journal::JournalFolderFor the register's file
    rules::WallTime from;
    rules::WallTime until;
    // What the register knows, for the rules of a listed server.
    std::function<const rules::RegisterFacts&(std::size_t server)> facts;
    rules::LocalClock local;
};

// What the back-test did with one server.
struct BacktestedServer {
    std::size_t server = 0;
    bool ruled = false;  // some rule is for it; else its journal is not read
    ReplayCount count;
    std::size_t decisions = 0;
};

// Prints one decision line per decision (DecisionLineOf), server after server
// in the list's order, each server's in the order of their times; then
// "summary:" and the tally's lines, indented by two spaces. Lines are UTF-8,
// without their ends.
std::vector<BacktestedServer> RunBacktest(const BacktestSetup& setup,
                                          const std::function<void(const std::string&)>& print);
