#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "register/PlayerRegister.h"
#include "watch/AdminReport.h"

// The administered servers' duties, off the watcher's thread: each turn's
// exchanges block for seconds (a login, "sv finger", a listing read twice,
// an unban and its confirmation), so a few workers run them, each one
// server's turn at a time. One server never has two turns under way: a turn
// asked for while its last still runs is skipped, as PollPool skips a poll.
// Each worker has a register of its own on the file (a PlayerRegister is one
// thread's); a turn is handed it. With 0 workers each turn runs at once in
// submit(), on one register, for the tests. A turn must not throw.
class AdminPool {
public:
    // One server's turn, with the register of the worker that runs it.
    using Turn = std::function<std::vector<AdminReport>(reg::PlayerRegister& playerRegister)>;
    // Makes a worker's register, on that worker's thread.
    using MakeRegister = std::function<std::unique_ptr<reg::PlayerRegister>()>;

    struct Finished {
        std::size_t server;  // the caller's index
        std::vector<AdminReport> reports;
    };

    AdminPool(std::size_t workers, MakeRegister makeRegister);
    // As stop().
    ~AdminPool();
    AdminPool(const AdminPool&) = delete;
    AdminPool& operator=(const AdminPool&) = delete;

    // Starts `turn` for `server` unless a turn of that server is waiting or
    // under way: false then, and nothing is started.
    bool submit(std::size_t server, Turn turn);
    // The turns finished since the last call.
    std::vector<Finished> takeFinished();
    // Waits until a turn has finished or `deadline` has come.
    void waitFinished(std::chrono::steady_clock::time_point deadline);
    // Whether `server` has a turn waiting or under way.
    bool busy(std::size_t server) const;
    // Turns waiting are dropped, those under way end, and the workers with
    // them; what the ended turns did is still there for takeFinished(). No
    // turn starts after it.
    void stop();

private:
    struct Waiting {
        std::size_t server;
        Turn turn;
    };
    void work();
    void finish(std::size_t server, std::vector<AdminReport> reports);

    MakeRegister m_makeRegister;
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_done;
    std::deque<Waiting> m_waiting;
    std::set<std::size_t> m_busy;
    std::vector<Finished> m_finished;
    bool m_stopping = false;
    std::unique_ptr<reg::PlayerRegister> m_inline;  // with no workers
    std::vector<std::thread> m_threads;
};

// Workers enough that every administered server gets its turn within one
// interval: a turn is mostly waiting, since every command's replies end
// with one time-out of silence, and the address lookup alone runs at every
// turn; so about two time-outs a turn, with room for a turn that reads the
// ban list or bans. Never more than kMostAdminWorkers: each keeps a
// connection to the register's file.
inline constexpr std::size_t kMostAdminWorkers = 16;
std::size_t AdminWorkersFor(std::size_t administered, std::chrono::milliseconds timeout,
                            std::chrono::seconds interval);
