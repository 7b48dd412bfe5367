#pragma once

#include "ui/WidgetsOnly.h"

#include <functional>
#include <optional>
#include <vector>

#include "admin/AddressTable.h"
#include "admin/AdminConsole.h"
#include "admin/Moderation.h"
#include "admin/ModerationLog.h"
#include "admin/ModerationSink.h"
#include "base/Text.h"
#include "register/PlayerRegister.h"
#include "status/ui/ServerTarget.h"

class ServerChannel;

namespace ui {
class Memo;
class StringGrid;
}  // namespace ui

// Moderation on the window: the grids' kick and ban through their boxes,
// and the core (admin/Moderation.h) over the window's channel, aimed at the
// server the target names, and its command memo.

// The server as the register knows it: the target's host and port, with the
// name the list gives it. A port that is no number 0 .. 65535 becomes 0.
reg::RegisterServer RegisterServerOf(const ServerTarget& target, const Text& name);

// The player on a grid row: none for a row without a nick or without a
// player number. The address is the one IPv4 address of the row's address
// column, else of the address table's entry for the number; the text as it
// is when it holds none or several; empty when neither has one.
std::optional<ModeratedPlayer> PlayerOnRow(const ui::StringGrid& grid, int row,
                                           const AddressTable& addressTable);

// The window's channel as the core's console: aimed at the target before
// each exchange, its replies read with the window's bounds.
class WindowConsole : public AdminConsole {
public:
    WindowConsole(ServerChannel& channel, ServerTarget target, const bool& loggedIn)
        : m_channel(channel), m_target(target), m_loggedIn(loggedIn) {}

    bool loggedIn() const override { return m_loggedIn; }
    // A port that is no number is told in the plain box.
    std::optional<Text> aimForUser() override;
    void aim() override;
    void command(const Text& text, const std::function<void(const Text& content)>& reply) override;
    void drain() override;
    Text status() override;

private:
    ServerChannel& m_channel;
    ServerTarget m_target;
    const bool& m_loggedIn;
};

// The command memo as the core's sink; a ban that needs the administrator
// goes to the hook too (the tray's notification), when there is one.
class MemoSink : public ModerationSink {
public:
    MemoSink(ui::Memo& memo, std::function<void(const Text& message)> attention)
        : m_memo(memo), m_attention(std::move(attention)) {}

    void line(const Text& text) override;
    void attention(const Text& text) override;

private:
    ui::Memo& m_memo;
    std::function<void(const Text& message)> m_attention;
};

struct ModerationContext {
    ServerChannel& channel;
    ServerTarget target;
    ui::Memo& adminOutput;
    const bool& loggedIn;
    // Where actions and bans are recorded; may be null.
    ModerationLog* log;
    std::function<reg::WallTime()> now;
    // Told when a ban whose time is up could not be lifted safely; may be
    // empty.
    std::function<void(const Text& message)> attention{};
    // Whether this window lifts the bans whose time is up (Moderator's
    // holdsLease); empty: always.
    std::function<bool()> holdsLease{};
};

// The core's moderator over the window's console and sink, for as long as
// this lives.
class WindowModeration {
public:
    explicit WindowModeration(const ModerationContext& context);
    WindowModeration(const WindowModeration&) = delete;
    WindowModeration& operator=(const WindowModeration&) = delete;

    const Moderator& moderator() const { return m_moderator; }

private:
    WindowConsole m_console;
    MemoSink m_sink;
    Moderator m_moderator;
};

// Asks with the kick box; then Kick: the number checked against a fresh
// status, "sv kick N", its replies shown in the memo as a typed command's.
void KickPlayer(const ModerationContext& context, const ModeratedPlayer& player);

// The same with the ban box and Ban.
void BanPlayer(const ModerationContext& context, const ModeratedPlayer& player);

// The window's ban timer, at each tick: lifts at most one ban whose time is
// up (ExpiredBanLifts::liftNext), so that the window never waits for more
// than one ban's exchanges. True when another is due: the timer then comes
// back after kNextBanLiftPause instead of its usual interval, which also
// paces the commands. After a login, call lifts.retryMarked() and tick at
// once.
inline constexpr int kNextBanLiftPauseMs = 4000;
bool LiftNextExpiredBan(const ModerationContext& context, ExpiredBanLifts& lifts);

// After the address lookup: bans again whoever on the grids has an address
// whose ban someone else's unban lifted (BanAgainWhenSeen), each with the
// number check of a ban.
void BanAgainThoseSeen(const ModerationContext& context, const std::vector<ModeratedPlayer>& seen);
