/*
 * Runs the polls of a list of servers from one loop that calls step over and over. Each step takes
 * finished polls, submits those due and returns the earliest next due time, which the caller can
 * hand to wait; take feeds the results to TakePoll and passes the events on to the sinks.
 */
#include "watch/Watcher.h"

#include <algorithm>

// m_states takes its size from m_servers, as the parameter has been moved from by then, so
// m_servers must stay declared before it.
Watcher::Watcher(std::vector<ServerAddress> servers, std::chrono::seconds interval,
                 WatchRules rules, PollPool& pool, EventSink sink, WatchClock::time_point start,
                 PollSink polled)
    : m_servers(std::move(servers)),
      m_interval(interval),
      m_rules(std::move(rules)),
      m_pool(pool),
      m_sink(std::move(sink)),
      m_polled(std::move(polled)),
      m_states(m_servers.size()) {
    const auto spread = std::chrono::duration_cast<WatchClock::duration>(m_interval);
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        // Four servers at 60 seconds get offsets 0, 15, 30 and 45; multiplying before dividing
        // keeps the rounding small.
        m_states[i].due = start + spread * static_cast<std::int64_t>(i) /
                                      static_cast<std::int64_t>(m_states.size());
    }
}

void Watcher::take(std::vector<PollPool::Finished> finished, WatchClock::time_point now) {
    for (PollPool::Finished& poll : finished) {
        Schedule& schedule = m_states[poll.server];
        schedule.polling = false;
        for (const WatchEvent& event : TakePoll(schedule.watched, poll.result, m_rules, now)) {
            m_sink(m_servers[poll.server], schedule.watched, event);
        }
        if (m_polled) {
            m_polled(poll.server, schedule.watched, poll.result);
        }
    }
}

WatchClock::time_point Watcher::step(WatchClock::time_point now) {
    take(m_pool.takeFinished(), now);
    WatchClock::time_point next = WatchClock::time_point::max();
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        Schedule& schedule = m_states[i];
        if (schedule.due <= now) {
            if (!schedule.polling && !m_pool.lookingUp(i)) {
                schedule.polling = true;
                m_pool.submit(i, m_servers[i]);
            }
            // The next turn keeps the server's own rhythm; a turn missed
            // while the machine slept is not made up.
            schedule.due += m_interval;
            // With an interval of 60, due 100 and now 130 give 160; at now 500 that is long past,
            // so the next turn is 560.
            if (schedule.due <= now) {
                schedule.due = now + m_interval;
            }
        }
        next = std::min(next, schedule.due);
    }
    // What finished at once (the tests' pool) is taken now too.
    take(m_pool.takeFinished(), now);
    return next;
}

std::size_t Watcher::polling() const {
    return static_cast<std::size_t>(std::count_if(m_states.begin(), m_states.end(),
                                                  [](const Schedule& s) { return s.polling; }));
}
