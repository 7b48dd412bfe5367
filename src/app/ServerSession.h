#pragma once

#include <QObject>

#include <functional>
#include <vector>

#include "base/Text.h"
#include "register/PlayerRegister.h"
#include "status/ServerWatch.h"
#include "status/WatchedServer.h"

// The window's one watched server: the server chosen, and what its polls
// mean, decided once by TakePoll. The window reports each poll's outcome
// here and nothing else; whoever acts on the polls away from the window (the
// tray, the player register) subscribes to the signals and reads the state.
class ServerSession : public QObject {
    Q_OBJECT

public:
    // The clock times the last answer and the pace of join notices; tests
    // give their own.
    explicit ServerSession(std::function<WatchClock::time_point()> clock = WatchClock::now);

    // The chosen server, named as the user listed it (empty: none chosen),
    // where the window's exchanges go.
    const reg::RegisterServer& server() const { return m_server; }
    void choose(reg::RegisterServer server) { m_server = std::move(server); }

    // One poll's outcome, or a pause, resume or server choice, with the
    // failure count and the pause filled in; `server` is the one chosen now.
    void take(const PollOutcome& outcome, reg::RegisterServer server);

    const WatchedServer& watched() const { return m_watched; }

    // Something about the chosen server waits for the administrator, even
    // away from the window (a ban whose time is up and that could not be
    // lifted safely); `message` says what, as the window's memo does.
    void tellAdministrator(const Text& message) { Q_EMIT needsAdministrator(message); }

Q_SIGNALS:
    // After each outcome, with the state already updated: the outcome as the
    // window gave it, and the events it made, every kind the window's rules
    // allow (Down, Back, Joined); each subscriber picks what it wants.
    void polled(const PollOutcome& outcome, const std::vector<WatchEvent>& events);
    void needsAdministrator(const Text& message);

private:
    std::function<WatchClock::time_point()> m_clock;
    reg::RegisterServer m_server;
    WatchedServer m_watched;
};
