#pragma once

#include "ui/WidgetsOnly.h"

#include <QTimer>

#include <functional>

#include "app/ProgramState.h"
#include "base/Text.h"
#include "register/PlayerRegister.h"

class ServerSession;
struct PollOutcome;

namespace ui {
class Memo;
}  // namespace ui

// What the window tells the player register: each poll's players and the
// end of the sessions when the server is down or another is chosen (a
// subscriber of the window's session), the lookup's addresses, and every
// command sent with its replies, never the password. The register's notices
// go to the administration memo. None of it ever stops or slows the poll.
class RegisterLink {
public:
    RegisterLink(ServerSession& session, const ProgramState& state, ui::Memo& notices);
    RegisterLink(const RegisterLink&) = delete;
    RegisterLink& operator=(const RegisterLink&) = delete;

    // The register written to; none where a test does not need one. Its old
    // sessions, addresses and actions go now and then once an hour.
    void setRegister(reg::PlayerRegister* playerRegister);
    reg::PlayerRegister* playerRegister() const { return m_register; }
    // The wall clock the register and the bans' time limits read.
    void setWallClock(std::function<reg::WallTime()> now) { m_wallNow = std::move(now); }
    const std::function<reg::WallTime()>& wallClock() const { return m_wallNow; }

    // The addresses the lookup gave the listed players.
    void recordAddresses();
    // The lookup's replies, journalled once per login and server.
    void recordLookup(const Text& replies);
    // A login's outcome, never what was typed.
    void recordLogin(bool accepted);
    void recordAction(reg::ActionKind kind, const Text& sent, const Text& reply);
    // Whoever plays was last seen now: the window closes.
    void endSessions();

private:
    void polled(const PollOutcome& outcome);
    void showNotice();

    ServerSession& m_session;
    const ProgramState& m_state;
    ui::Memo& m_notices;
    reg::PlayerRegister* m_register = nullptr;
    std::function<reg::WallTime()> m_wallNow = [] { return reg::WallClock::now(); };
    // The address lookup runs after every poll while logged in; the journal
    // keeps its first of each login.
    bool m_lookupRecorded = false;
    QTimer m_upkeep;
};
