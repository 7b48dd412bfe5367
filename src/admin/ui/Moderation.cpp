/*
 * Joins the window's grids, channel and memo to the moderation core. A grid row becomes a
 * ModeratedPlayer, a box asks the administrator, and only a confirmed answer builds a
 * WindowModeration, whose moderator carries out the kick or ban. The ban timer and the address
 * lookup reach the core the same way, without a box. A WindowModeration lasts for one call, so
 * state that must survive between calls lives behind the context's references or in the caller's
 * ExpiredBanLifts.
 */
#include "admin/ui/Moderation.h"

#include "admin/AddressLookup.h"
#include "admin/AdminReplies.h"
#include "admin/BanListing.h"
#include "admin/ui/ModerationBoxes.h"
#include "base/IntegerText.h"
#include "channel/ServerChannel.h"
#include "status/PlayerColumns.h"
#include "status/StatusReply.h"
#include "ui/Controls.h"
#include "ui/StringGrid.h"

std::optional<Text> WindowConsole::aimForUser() {
    if (!AimChannelOrTellUser(m_channel, m_target)) {
        return ConnectionErrorMessage();
    }
    return std::nullopt;
}

void WindowConsole::aim() {
    AimChannel(m_channel, m_target);
}

// Does not aim, and neither does status(): aim() or aimForUser() has to come first, so that the
// datagram goes to the target's server.
void WindowConsole::command(const Text& text,
                            const std::function<void(const Text& content)>& reply) {
    m_channel.send(CommandDatagram(text));
    ReadReplies(m_channel, reply);
}

void WindowConsole::drain() {
    ReadReplies(m_channel, [](const Text&) {});
}

Text WindowConsole::status() {
    m_channel.send(kStatusQuery);
    return m_channel.receive();
}

void MemoSink::line(const Text& text) {
    m_memo.appendLine(text);
}

void MemoSink::attention(const Text& text) {
    if (m_attention) {
        m_attention(text);
    }
}

// Members are built in the order the class declares them, so the console and the sink exist before
// the moderator that is given them.
WindowModeration::WindowModeration(const ModerationContext& context)
    : m_console(context.channel, context.target, context.loggedIn),
      m_sink(context.adminOutput, context.attention),
      m_moderator{.console = m_console,
                  .sink = m_sink,
                  .log = context.log,
                  .now = context.now,
                  .holdsLease = context.holdsLease} {}

reg::RegisterServer RegisterServerOf(const ServerTarget& target, const Text& name) {
    std::int32_t port = 0;
    // The range is checked before the cast to 16 bits, which would otherwise wrap: 70000 would be
    // recorded as port 4464.
    if (!TryTextToInt(target.port.text(), port) || port < 0 || port > 65535) {
        port = 0;
    }
    return {.host = target.address.text(), .port = static_cast<std::uint16_t>(port), .name = name};
}

std::optional<ModeratedPlayer> PlayerOnRow(const ui::StringGrid& grid, int row,
                                           const AddressTable& addressTable) {
    if (row < 1 || row >= grid.rowCount()) {
        return std::nullopt;
    }
    const Text& nick = grid.cell(PlayerColumn::Nick, row);
    std::int32_t number = 0;
    if (nick.empty() || !TryTextToInt(grid.cell(PlayerColumn::Id, row), number)) {
        return std::nullopt;
    }
    Text address = grid.cell(PlayerColumn::Address, row);
    // The address table is asked only when the cell is empty; its text then goes through the same
    // reduction to a sole address below.
    if (address.empty()) {
        address = AddressForIdCell(addressTable, grid.cell(PlayerColumn::Id, row)).value_or(Text());
    }
    // The column shows the finger walk's whole line (" 7 10.0.0.7"); the
    // address alone is what a ban is made and found by.
    if (const auto sole = SoleAddressIn(address)) {
        address = sole->text();
    }
    return ModeratedPlayer{.nick = nick,
                           .number = number,
                           .team = grid.cell(PlayerColumn::Team, row),
                           .address = address};
}

void KickPlayer(const ModerationContext& context, const ModeratedPlayer& player) {
    // The box runs a nested event loop, so the player and the context must outlive it: both are
    // used again after it closes.
    if (const std::optional<KickRequest> request = ModerationBoxes::current().askKick(player)) {
        // The temporary WindowModeration lives until the end of this statement, which is as long
        // as Kick needs its moderator.
        Kick(WindowModeration(context).moderator(), player, *request);
    }
}

void BanPlayer(const ModerationContext& context, const ModeratedPlayer& player) {
    if (const std::optional<BanRequest> request = ModerationBoxes::current().askBan(player)) {
        Ban(WindowModeration(context).moderator(), player, *request);
    }
}

bool LiftNextExpiredBan(const ModerationContext& context, ExpiredBanLifts& lifts) {
    return lifts.liftNext(WindowModeration(context).moderator());
}

void BanAgainThoseSeen(const ModerationContext& context, const std::vector<ModeratedPlayer>& seen) {
    BanAgainWhenSeen(WindowModeration(context).moderator(), seen);
}
