#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "query/ServerAddress.h"
#include "watch/PollPool.h"
#include "watch/WatchedQuery.h"

// Every server of the list polled every interval, each on its own schedule:
// the first polls spread over the first interval, so that a long list does
// not send all its datagrams in one burst, and one server's poll still under
// way when its next is due skips that turn rather than queueing behind it, as
// does one whose name's look-up from an earlier poll still runs.
// The time comes from the caller, so the tests step it.
class Watcher {
public:
    // Told of every event of every server, on the caller's thread.
    using EventSink =
        std::function<void(const ServerAddress&, const WatchedServer&, const WatchEvent&)>;

    // Told of every poll taken, after its events, with its result as it came
    // (the register and the journal keep it), on the caller's thread.
    using PollSink =
        std::function<void(std::size_t server, const WatchedServer&, const QueryResult& result)>;

    Watcher(std::vector<ServerAddress> servers, std::chrono::seconds interval, WatchRules rules,
            PollPool& pool, EventSink sink, WatchClock::time_point start, PollSink polled = {});

    // Takes the polls that finished (as of `now`), starts those due, and
    // gives when the next is due.
    WatchClock::time_point step(WatchClock::time_point now);

    // Waits until a poll has finished or `deadline` has come (the system's
    // steady clock: the program's loop, not the tests').
    void wait(WatchClock::time_point deadline) { m_pool.waitFinished(deadline); }

    const std::vector<ServerAddress>& servers() const { return m_servers; }
    const WatchedServer& state(std::size_t server) const { return m_states[server].watched; }
    // Polls under way now.
    std::size_t polling() const;

private:
    struct Schedule {
        WatchedServer watched;
        WatchClock::time_point due;
        bool polling = false;
    };
    void take(std::vector<PollPool::Finished> finished, WatchClock::time_point now);

    std::vector<ServerAddress> m_servers;
    std::chrono::seconds m_interval;
    WatchRules m_rules;
    PollPool& m_pool;
    EventSink m_sink;
    PollSink m_polled;
    std::vector<Schedule> m_states;
};
