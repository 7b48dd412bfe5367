/*
 * Runs turns on worker threads, with at most one turn queued or running per server. submit marks
 * the server busy and queues the turn, a worker runs it outside the lock, and finish frees the
 * server and stores the reports until takeFinished collects them. One mutex guards the busy set,
 * both lists and the stop flag.
 */
#include "watch/AdminPool.h"

#include <algorithm>
#include <system_error>

AdminPool::AdminPool(std::size_t workers, MakeRegister makeRegister)
    : m_makeRegister(std::move(makeRegister)) {
    try {
        for (std::size_t i = 0; i < workers; ++i) {
            m_threads.emplace_back([this] { work(); });
        }
    } catch (const std::system_error&) {
        // The system gives no more threads: those running share the turns,
        // and without any submit() runs them at once.
    }
    if (m_threads.empty()) {
        m_inline = m_makeRegister();
    }
}

AdminPool::~AdminPool() {
    stop();
}

// Queued turns are dropped and their servers freed, while running turns are waited for. The
// joinable test lets the destructor call this again after an explicit stop.
void AdminPool::stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const Waiting& waiting : m_waiting) {
            m_busy.erase(waiting.server);
        }
        m_waiting.clear();
    }
    m_queued.notify_all();
    for (std::thread& thread : m_threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

bool AdminPool::submit(std::size_t server, Turn turn) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping || !m_busy.insert(server).second) {
            return false;
        }
        if (!m_threads.empty()) {
            m_waiting.push_back({server, std::move(turn)});
            m_queued.notify_one();
            return true;
        }
    }
    // Runs on the caller's thread after the lock is released, since finish locks the same mutex.
    finish(server, turn(*m_inline));
    return true;
}

bool AdminPool::busy(std::size_t server) const {
    const std::lock_guard lock(m_mutex);
    return m_busy.contains(server);
}

std::vector<AdminPool::Finished> AdminPool::takeFinished() {
    const std::lock_guard lock(m_mutex);
    std::vector<Finished> finished;
    finished.swap(m_finished);
    return finished;
}

// Returns at once if results are already waiting, otherwise at the first result or the deadline.
void AdminPool::waitFinished(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    m_done.wait_until(lock, deadline, [this] { return !m_finished.empty(); });
}

void AdminPool::finish(std::size_t server, std::vector<AdminReport> reports) {
    {
        const std::lock_guard lock(m_mutex);
        m_busy.erase(server);
        m_finished.push_back({server, std::move(reports)});
    }
    m_done.notify_all();
}

void AdminPool::work() {
    // Each worker calls the factory for itself, on its own thread.
    const std::unique_ptr<reg::PlayerRegister> playerRegister = m_makeRegister();
    for (;;) {
        Waiting next;
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping) {
                return;
            }
            next = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        finish(next.server, next.turn(*playerRegister));
    }
}

// For 20 servers, a 2 s time-out and a 30 s interval: 3 * 2000 * 20 / 30000 = 4, plus 1 is 5,
// unless kMostAdminWorkers is lower. No servers give 0 workers. The interval is a divisor and must
// not be zero.
std::size_t AdminWorkersFor(std::size_t administered, std::chrono::milliseconds timeout,
                            std::chrono::seconds interval) {
    // Two time-outs a turn, and half as much again.
    const auto perInterval =
        static_cast<std::size_t>(3 * timeout.count() * static_cast<std::int64_t>(administered) /
                                 std::chrono::milliseconds(interval).count()) +
        1;
    return std::clamp<std::size_t>(perInterval, std::min<std::size_t>(administered, 1),
                                   std::min(administered, kMostAdminWorkers));
}
