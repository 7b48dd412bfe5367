#include "watch/PollPool.h"

#include <algorithm>
#include <system_error>

PollPool::PollPool(std::size_t threads, Prober prober) : m_prober(std::move(prober)) {
    try {
        for (std::size_t i = 0; i < threads; ++i) {
            m_threads.emplace_back([this] { work(); });
        }
    } catch (const std::system_error&) {
        // The system gives no more threads: those running share the polls,
        // and without any submit() polls at once.
    }
}

PollPool::~PollPool() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

void PollPool::submit(std::size_t server, const ServerAddress& address) {
    LookUpHold hold = std::make_shared<const int>(0);
    {
        const std::lock_guard lock(m_mutex);
        if (m_holds.size() <= server) {
            m_holds.resize(server + 1);
        }
        m_holds[server] = hold;
    }
    if (m_threads.empty()) {
        QueryResult result = m_prober(address, std::move(hold));
        const std::lock_guard lock(m_mutex);
        m_finished.push_back({server, std::move(result)});
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back({server, address, std::move(hold)});
    }
    m_queued.notify_one();
}

bool PollPool::lookingUp(std::size_t server) const {
    const std::lock_guard lock(m_mutex);
    return server < m_holds.size() && !m_holds[server].expired();
}

void PollPool::waitFinished(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    m_done.wait_until(lock, deadline, [this] { return !m_finished.empty(); });
}

std::vector<PollPool::Finished> PollPool::takeFinished() {
    const std::lock_guard lock(m_mutex);
    std::vector<Finished> finished;
    finished.swap(m_finished);
    return finished;
}

void PollPool::work() {
    for (;;) {
        Poll next;
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping) {
                return;
            }
            next = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        QueryResult result = m_prober(next.address, std::move(next.hold));
        // The poll's own copy of the hold is gone by now: only a look-up
        // still running keeps it.
        next.hold.reset();
        {
            const std::lock_guard lock(m_mutex);
            m_finished.push_back({next.server, std::move(result)});
        }
        m_done.notify_one();
    }
}

std::size_t PollThreadsFor(std::size_t servers, std::chrono::milliseconds timeout,
                           std::chrono::seconds interval) {
    // Polls that may be under way at once when every server is silent, twice
    // over, for a host name whose look-up takes its time too.
    const auto perInterval =
        static_cast<std::size_t>(2 * timeout.count() * static_cast<std::int64_t>(servers) /
                                 std::chrono::milliseconds(interval).count()) +
        1;
    // With 100 servers, 700 ms and 10 s, 140000 / 10000 + 1 gives 15 threads; with 3 servers the
    // sum is 1 and the lower bound lifts it to 3. No servers make both bounds 0.
    return std::clamp<std::size_t>(perInterval, std::min<std::size_t>(servers, 4),
                                   std::min(servers, kMostPollThreads));
}
