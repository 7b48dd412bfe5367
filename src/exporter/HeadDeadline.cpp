#include "exporter/HeadDeadline.h"

#include <optional>

#include "exporter/AcceptLoop.h"
#include "exporter/ConnectionIo.h"

namespace {

// The connection the library serves on this thread (one at a time): the
// deadlines that watch it since its handshake began, and its watch, 0 once
// its head arrived.
struct Current {
    HeadDeadlines* deadlines = nullptr;
    std::uint64_t id = 0;
    std::optional<std::chrono::steady_clock::time_point> accepted;
};
thread_local Current t_current;

}  // namespace

HeadDeadlines::HeadDeadlines(std::chrono::milliseconds bound)
    : m_bound(bound), m_thread([this] { run(); }) {}

HeadDeadlines::~HeadDeadlines() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
    for (const auto& [id, watched] : m_watched) {
        CloseListeningSocket(watched.copy);
    }
}

void HeadDeadlines::Serve(const std::function<void()>& job,
                          std::chrono::steady_clock::time_point accepted) {
    struct Ended {
        ~Ended() {
            HeadArrived();
            t_current = {};
        }
    };
    t_current = {.deadlines = nullptr, .id = 0, .accepted = accepted};
    const Ended ended;
    job();
}

std::chrono::steady_clock::time_point HeadDeadlines::Accepted() {
    return t_current.accepted.value_or(Clock::now());
}

void HeadDeadlines::start(socket_t connection) {
    if (t_current.deadlines != nullptr) {
        return;
    }
    const socket_t copy = DuplicateListeningSocket(connection);
    if (copy == INVALID_SOCKET) {
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        // Every deadline is the same time after its connection's accept,
        // and connections are queued in the order accepted, so the order of
        // the ids is about the order of the deadlines: one a little earlier
        // than its place is shut down a little late, never early.
        const std::uint64_t id = ++m_lastId;
        m_watched.emplace(id, Watched{Accepted() + m_bound, copy});
        t_current.deadlines = this;
        t_current.id = id;
    }
    m_changed.notify_all();
}

void HeadDeadlines::HeadArrived() {
    if (t_current.deadlines != nullptr && t_current.id != 0) {
        t_current.deadlines->forget(t_current.id);
        t_current.id = 0;
    }
}

std::size_t HeadDeadlines::watched() const {
    const std::lock_guard lock(m_mutex);
    return m_watched.size();
}

void HeadDeadlines::forget(std::uint64_t id) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_watched.find(id);
    if (found != m_watched.end()) {
        CloseListeningSocket(found->second.copy);
        m_watched.erase(found);
    }
}

void HeadDeadlines::run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_watched.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const auto oldest = m_watched.begin();
        // A copy: the entry may be forgotten while this waits.
        const Clock::time_point deadline = oldest->second.deadline;
        if (Clock::now() < deadline) {
            m_changed.wait_until(lock, deadline);
            continue;
        }
        // Whatever the library's descriptor is doing now, this copy is still
        // the same socket: the shut-down reaches that connection only.
        ShutDownConnection(oldest->second.copy);
        CloseListeningSocket(oldest->second.copy);
        m_watched.erase(oldest);
    }
}
