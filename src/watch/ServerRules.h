#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "journal/JournalFormat.h"
#include "query/ServerAddress.h"
#include "query/StatusQuery.h"
#include "register/PlayerRegister.h"
#include "rules/RuleEngine.h"
#include "watch/RulesFacts.h"

// A poll as the journal records it: its time to the millisecond
// (journal::RecordedTime), and its reply when answered, none otherwise.
journal::Record RecordOfPoll(reg::WallTime at, const QueryResult& result);
// The poll the rules take from such a record: the reply read whole or not,
// or an unanswered poll. The live service's engines take every poll through
// these two, the back-test its journal's records through the second, so
// both decide on the same polls at the same times.
rules::Poll PollOfRecord(const journal::Record& record);

// The rules of one listed server as the service runs them: its engine, fed
// every poll of the server in order with the time the journal records it
// at, answered or not, and the register's facts. The watcher's loop queues
// the polls as they come; whoever handles the server's results (its admin
// turn, or the loop for a server with no password) takes the decisions, one
// thread at a time.
class ServerRules {
public:
    struct Setup {
        const rules::RuleSet& rules;
        ServerAddress server;
        // Every listed server, whose bans the rules count.
        std::vector<reg::RegisterServer> listed;
        rules::LocalClock local;
    };

    explicit ServerRules(const Setup& setup);
    ~ServerRules();
    ServerRules(const ServerRules&) = delete;
    ServerRules& operator=(const ServerRules&) = delete;

    // Whether any rule is for this server.
    bool empty() const;

    // The poll as the journal records it: the reply read by the rules' own
    // reader, or none. Any thread.
    void queue(reg::WallTime at, const QueryResult& result);
    // Every poll queued so far through the engine, in order, asking the
    // register given; their decisions.
    std::vector<rules::Decision> decide(reg::PlayerRegister& playerRegister);

    // Polls kept waiting for a late turn; past it the oldest go (a turn
    // that far behind has lost the server's thread anyway).
    static constexpr std::size_t kMostWaiting = 360;

private:
    RegisterFacts m_facts;
    std::unique_ptr<rules::RuleEngine> m_engine;
    std::mutex m_mutex;
    std::deque<rules::Poll> m_waiting;
};

// What a rule's hook did (RunProgram's outcome as the rules need it).
struct HookRun {
    bool ran = false;     // started and ended within its time limit
    int exitCode = 0;     // when it ran
    std::string output;   // what it printed, bounded; UTF-8 or as it came
    std::string problem;  // why it did not run, or was stopped
    bool succeeded() const { return ran && exitCode == 0; }
};
// Runs argv (no shell) within `limit`.
using RunHook =
    std::function<HookRun(const std::vector<std::string>& argv, std::chrono::seconds limit)>;

// Where the rules' lines go, UTF-8: each decision's DecisionLine
// ("decision") and what came of carrying it out ("outcome").
using RuleLines =
    std::function<void(const ServerAddress& server, const char* what, const std::string& line)>;

// A hook's arguments as the program gets them, UTF-8 (the decision has the
// server's {host} and {port} put in already).
std::vector<std::string> HookArguments(const std::vector<Text>& argv);

// The maps a "sv listmaps" reply names, in its order: each line after the
// heading, its mark of the map playing ("* ") dropped, the count at the end
// left out.
std::vector<Text> MapsOfListing(const std::vector<Text>& replies);

// What the log says of a decision: DecisionLine, with the server as the
// list names it (its HOST:PORT without a name).
std::string DecisionLineOf(const rules::Decision& decision, const ServerAddress& server);
