#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "query/ServerAddress.h"
#include "query/StatusQuery.h"

// Kept by whatever a poll leaves running after it has ended: a name's
// look-up that did not end within the time-out goes on on a thread of its
// own (ResolveWithin), holding it.
using LookUpHold = std::shared_ptr<const void>;

// One status exchange with one server, its look-up holding `hold`;
// QueryServer in the program, a script in the tests.
using Prober = std::function<QueryResult(const ServerAddress&, LookUpHold hold)>;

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

    // Whether what the last poll of `server` left running (its name's
    // look-up) still runs. A look-up of a name whose server does not answer
    // may outlast many polls: a new poll would start another, and a list of
    // such names would make threads without end.
    bool lookingUp(std::size_t server) const;

    // The polls finished since the last call.
    std::vector<Finished> takeFinished();
    // Waits until a poll has finished or `deadline` has come.
    void waitFinished(std::chrono::steady_clock::time_point deadline);

private:
    void work();

    Prober m_prober;
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_done;
    struct Poll {
        std::size_t server = 0;
        ServerAddress address;
        LookUpHold hold;
    };
    std::deque<Poll> m_waiting;
    // Each server's last hold, by the caller's index.
    std::vector<std::weak_ptr<const void>> m_holds;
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
