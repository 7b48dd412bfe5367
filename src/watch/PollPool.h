#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "query/ServerAddress.h"
#include "query/StatusQuery.h"

// One status exchange with one server; QueryServer in the program, a script
// in the tests.
using Prober = std::function<QueryResult(const ServerAddress&)>;

// The polls of many servers at once. Each exchange blocks its thread for up
// to the time-out (a silent server), so a few threads per interval's worth
// of them run side by side: a slow or silent server never holds up another's
// poll. With 0 threads each poll runs at once in submit(), for the tests.
class PollPool {
public:
    struct Finished {
        std::size_t server;  // the caller's index
        QueryResult result;
    };

    PollPool(std::size_t threads, Prober prober);
    ~PollPool();
    PollPool(const PollPool&) = delete;
    PollPool& operator=(const PollPool&) = delete;

    // Starts a poll of `address`; its result comes back under `server`. The
    // caller keeps at most one poll of each server under way, so what waits
    // here is bounded by the number of servers.
    void submit(std::size_t server, const ServerAddress& address);

    // The polls finished since the last call.
    std::vector<Finished> takeFinished();
    // Waits until a poll has finished or `deadline` has come.
    void waitFinished(std::chrono::steady_clock::time_point deadline);

private:
    void work();

    Prober m_prober;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_done;
    std::deque<std::pair<std::size_t, ServerAddress>> m_waiting;
    std::vector<Finished> m_finished;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// Threads enough that every server can be polled within one interval while
// each poll waits its whole time-out, with a margin; never more than
// kMostPollThreads.
inline constexpr std::size_t kMostPollThreads = 64;
std::size_t PollThreadsFor(std::size_t servers, std::chrono::milliseconds timeout,
                           std::chrono::seconds interval);
