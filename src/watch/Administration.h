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
#include "watch/WatchConfig.h"

// Every server zorbalin-watch has a password for, administered from the
// watcher's loop: each answered poll of one starts its turn on an admin
// worker (AdminPool), unless its last turn still runs; what the turns did is
// taken back on the loop's thread, to be told.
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
    };

    explicit Administration(const Setup& setup);

    // The poll of list server `server` as it came.
    void polled(std::size_t server, const QueryResult& result);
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
    // Gone first: its workers end before the servers they use.
    std::unique_ptr<AdminPool> m_pool;
};
