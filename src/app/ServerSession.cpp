#include "app/ServerSession.h"

namespace {

// The window's own watch tells every event it has; whether a notice goes out
// is the tray's switches' to say, and the register needs Down whatever they
// say. It has no watch list, and full and empty are zorbalin-watch's alone.
const WatchRules kWindowRules{.events = {.down = true, .back = true, .joins = true},
                              .watchlist = {}};

}  // namespace

ServerSession::ServerSession(std::function<WatchClock::time_point()> clock)
    : m_clock(std::move(clock)) {}

void ServerSession::take(const PollOutcome& outcome, reg::RegisterServer server) {
    m_server = std::move(server);
    const std::vector<WatchEvent> events = TakePoll(m_watched, outcome, kWindowRules, m_clock());
    Q_EMIT polled(outcome, events);
}
