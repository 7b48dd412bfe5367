#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "query/ServerAddress.h"
#include "query/StatusQuery.h"
#include "watch/AdminPool.h"
#include "watch/AdministeredServer.h"
#include "watch/PasswordsFile.h"
#include "watch/ServerRules.h"
#include "watch/WatchConfig.h"

// Every server zorbalin-watch has a password for, administered from the
// watcher's loop: each answered poll of one starts its turn on an admin
// worker (AdminPool), unless its last turn still runs; what the turns did is
// taken back on the loop's thread, to be told.
//
// The rules (ServerRules) see every poll of every listed server they are
// for, answered or not, in order: an administered server's at its turns,
// which carry their decisions out after the duties (a poll whose turn was
// skipped waits for the next); a server with no password's on the loop,
// where its decisions are only logged, never sent.
class Administration {
public:
    struct Setup {
        const std::vector<ServerAddress>& servers;
        const std::vector<ServerPassword>& passwords;
        AdminSettings settings;
        Text leaseHolder;
        // The polls' interval, which the lease's term follows.
        std::chrono::seconds interval;
        std::filesystem::path registerFile;
        // Each exchange's wait for its reply, as the polls'.
        std::chrono::milliseconds timeout;
        AdministeredServer::WallClock wallNow = reg::WallClock::now;
        AdministeredServer::Lines lines{};
        // 0: each turn at once, on the caller's thread (the tests).
        std::optional<std::size_t> workers{};
        // The rules file's rules; null: none.
        const rules::RuleSet* rules = nullptr;
        RuleLines ruleLines{};
        RunHook runHook{};
        rules::LocalClock local{};
    };

    explicit Administration(const Setup& setup);

    // The poll of list server `server` as it came, at the time the journal
    // records it; `loopRegister` is the loop's own, for the rules of a
    // server with no password.
    void polled(std::size_t server, const QueryResult& result, reg::WallTime at,
                reg::PlayerRegister& loopRegister);
    // The turns finished since the last call, by list server.
    std::vector<AdminPool::Finished> takeFinished();
    // Waits until a turn has finished or `deadline` has come.
    void waitFinished(std::chrono::steady_clock::time_point deadline);
    // The administered servers, each its list index and its own.
    std::size_t administered() const { return m_servers.size(); }
    // The service stops: the turns under way end (what they did is still
    // there for takeFinished()), and every lease on lifting bans is given
    // back.
    void stop(reg::PlayerRegister& playerRegister);

    // How long ban everywhere's view of the listed servers' bans is kept
    // before a turn reads it again: far shorter than any ban, far longer
    // than a poll, so that 200 servers' turns do not each read 200 lists.
    static constexpr std::chrono::seconds kListedBansKept{30};

private:
    class ListedBans;

    std::shared_ptr<ListedBans> m_listedBans;
    std::vector<std::unique_ptr<AdministeredServer>> m_servers;
    std::vector<std::size_t> m_indexOf;  // by list server: its own index + 1, 0: none
    const std::vector<ServerAddress>& m_list;
    RuleLines m_ruleLines;
    // By list server; null where no rule is for it.
    std::vector<std::unique_ptr<ServerRules>> m_rules;
    // Gone first: its workers end before the servers they use.
    std::unique_ptr<AdminPool> m_pool;
};
