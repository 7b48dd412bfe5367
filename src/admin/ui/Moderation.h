#pragma once

#include "ui/WidgetsOnly.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "admin/AddressTable.h"
#include "admin/BanListing.h"
#include "admin/ModerationLog.h"
#include "admin/ui/ModerationBoxes.h"
#include "base/Text.h"
#include "register/PlayerRegister.h"
#include "status/ui/ServerTarget.h"

class ServerChannel;

namespace ui {
class Memo;
class StringGrid;
}  // namespace ui

// Kick and ban from the player grids, the ban listing, and the lifting of
// bans whose time is up. Every command goes over the window's channel to the
// server the target names, and none goes out on a guess: a kick or ban only
// after a fresh status shows the number still held by the same nick, an
// unban only with the number the server's own listing gives the address.

// The server as the register knows it: the target's host and port, with the
// name the list gives it. A port that is no number 0 .. 65535 becomes 0.
reg::RegisterServer RegisterServerOf(const ServerTarget& target, const Text& name);

// The player on a grid row: none for a row without a nick or without a
// player number. The address is the one IPv4 address of the row's address
// column, else of the address table's entry for the number; the text as it
// is when it holds none or several; empty when neither has one.
std::optional<ModeratedPlayer> PlayerOnRow(const ui::StringGrid& grid, int row,
                                           const AddressTable& addressTable);

struct ModerationContext {
    ServerChannel& channel;
    ServerTarget target;
    ui::Memo& adminOutput;
    const bool& loggedIn;
    // Where actions and bans are recorded; may be null.
    ModerationLog* log;
    std::function<reg::WallTime()> now;
};

// Asks with the kick box; then checks the number against a fresh status and
// sends "sv kick N", its replies shown in the memo as a typed command's.
void KickPlayer(const ModerationContext& context, const ModeratedPlayer& player);

// The same with the ban box and "sv ban N"; then reads the ban listing and
// records the ban, Active when the listing holds the address, Unconfirmed
// when it does not or the address is not known (the memo says why).
void BanPlayer(const ModerationContext& context, const ModeratedPlayer& player);

// Sends "sv listban" and reads the answer (recorded as a ListBan action).
// The channel must be aimed at the target already.
BanListing AskBanListing(const ModerationContext& context);

// The ban listing of the target's server, for the ban list's tab; an
// unanswered listing when the target cannot be used.
BanListing ReadBanListing(const ModerationContext& context);

struct UnbanOutcome {
    bool sent = false;       // "sv unban N" went out
    bool confirmed = false;  // the listing read after it lacks the entry's address
    Text message;            // what the memo was told
    BanListing listing;      // the last listing read
};

// Lifts the entry the ban list's tab showed: reads the listing afresh and
// sends "sv unban N" only while number N still holds that address (once);
// then reads the listing again to confirm, and records the register's bans
// of the address as lifted by hand once it is gone from the list.
UnbanOutcome UnbanEntry(const ModerationContext& context, const BanEntry& shown);

// Lifts the bans whose time is up, when logged in: for each, the listing is
// read, "sv unban" goes out with the number of the one entry holding its
// address, and the listing read again must lack it; the ban is then
// recorded as lifted ("wygasł"). When the listing cannot be read or holds
// the address twice or not at all, nothing is sent, the ban is marked
// NeedsAttention, the memo says why and `notify` is told the same. Bans
// already marked are tried again only with `retryMarked` (after a login),
// so that a ban that needs the administrator does not ring every round.
void LiftExpiredBans(const ModerationContext& context, bool retryMarked,
                     const std::function<void(const Text& message)>& notify);
