#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// The whole head of a request within one time-out from the start of its
// connection, for a server whose connections the library reads itself (the
// TLS one): its reads are each bounded, so a client that sends its TLS
// handshake or its head a byte at a time would hold a worker as long as it
// likes. A connection is watched from start(), on the worker's thread, until
// its head has been read (HeadArrived, from the pre-routing handler on the
// same thread); one still watched at its deadline is shut down, which ends
// the library's waits on it at once.
//
// The watch keeps a descriptor of its own of each socket, closed when the
// watch ends, so that a shut-down never meets a descriptor the system has
// meanwhile given to another connection.
class HeadDeadlines {
public:
    explicit HeadDeadlines(std::chrono::milliseconds bound);
    ~HeadDeadlines();
    HeadDeadlines(const HeadDeadlines&) = delete;
    HeadDeadlines& operator=(const HeadDeadlines&) = delete;

    // Runs one of the library's connection jobs on this thread, for a
    // connection accepted at `accepted` (when the job was queued): whatever
    // start() watches within it is forgotten when it ends.
    static void Serve(const std::function<void()>& job,
                      std::chrono::steady_clock::time_point accepted);

    // When the connection served on this thread was accepted; now on a
    // thread that serves none. A connection's deadlines count from there, so
    // that the time it waited for a worker counts too: connections that
    // queue behind slow ones are not given their whole time-out anew.
    static std::chrono::steady_clock::time_point Accepted();

    // The connection this thread serves begins its handshake; a second call
    // for the same connection (OpenSSL tells of later handshake messages
    // too) changes nothing.
    void start(socket_t connection);

    // This thread's connection has sent its whole head: no deadline for it.
    // Nothing for a thread of a server without deadlines.
    static void HeadArrived();

    // The connections watched now.
    std::size_t watched() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Watched {
        Clock::time_point deadline;
        socket_t copy;
    };
    void forget(std::uint64_t id);
    void run();

    const std::chrono::milliseconds m_bound;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::uint64_t, Watched> m_watched;  // by id, so the oldest first
    std::uint64_t m_lastId = 0;
    bool m_stopping = false;
    std::thread m_thread;
};
