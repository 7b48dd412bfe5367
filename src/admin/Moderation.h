#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "admin/AdminConsole.h"
#include "admin/AdminReplies.h"
#include "admin/BanListing.h"
#include "admin/ModerationLog.h"
#include "admin/ModerationSink.h"
#include "base/Text.h"
#include "register/PlayerRegister.h"

// Kick and ban, the ban listing, the unban of a listed entry and the lifting
// of bans whose time is up, over any console and sink, with no window: none
// of it goes out on a guess. A kick or ban goes only after a fresh status
// shows the number still held by the same nick, an unban only with the
// number the server's own listing gives the address.

// The player a kick or ban is meant for, as the last status showed him (in
// the window, his grid row).
struct ModeratedPlayer {
    Text nick;
    int number = 0;
    Text team;
    Text address;  // empty when not known
};

struct KickRequest {
    Text reason;
};

struct BanRequest {
    Text reason;
    reg::BanLimit limit = reg::BanLimit::Day;
};

struct Moderator {
    AdminConsole& console;
    ModerationSink& sink;
    // Where actions and bans are recorded; may be null.
    ModerationLog* log;
    std::function<reg::WallTime()> now;
    // Whether this program may lift the server's bans whose time is up now:
    // it holds the register's lease on them (PlayerRegister::holdBanLease),
    // which one program at a time does. Asked right before each lift; empty:
    // always.
    std::function<bool()> holdsLease{};
    // How many reads of the listing are taken together before an address
    // is taken as gone from it (CombinedListing). The server sends a
    // listing one datagram a line: a console that loses single datagrams
    // needs many, one that in practice loses none (the window's) two.
    int readsForAbsence = 2;
    // How many more reads of the listing are asked in one reading when
    // some come back unanswered (the request lost, every line lost, the
    // login lost): a console whose reads fail in runs would otherwise
    // conclude an absence from the few that answered, or find no steady
    // listing. The window's console, which in practice loses none, asks
    // none more.
    int moreAsksWhenUnanswered = 0;
};

// Checks the number against a fresh status and sends "sv kick N", its
// replies shown as a typed command's.
void Kick(const Moderator& moderator, const ModeratedPlayer& player, const KickRequest& request);

// The same with "sv ban N" (true when it went out); then reads the ban listing and records the ban,
// Active when the listing holds the address, Unconfirmed when it does not or
// the address is not known (the sink is told why).
bool Ban(const Moderator& moderator, const ModeratedPlayer& player, const BanRequest& request);

// Sends "sv listban" and reads the answer (recorded as a ListBan action).
// The console must be aimed already.
BanListing AskBanListing(const Moderator& moderator);

// The listing read on a drained channel, at most four reads that answered
// (and moreAsksWhenUnanswered more asked), until two readable reads that
// do not disagree (ReadsDisagree) hold the same lines together; the server sends one datagram a
// line, and a read that lacks a line may only have lost it. The reads since the list last changed
// are given back taken together (every line any of them held), the listing an unban's entry is
// chosen from right after it; none when no two readable reads came without a change between them.
// An unreadable first reading (one asked again while unanswered, as above) is given back as it is.
// The console must be aimed already.
std::optional<BanListing> SteadyListing(const Moderator& moderator);

// The listing read on a drained channel until readsForAbsence reads
// answered (at most moreAsksWhenUnanswered more asked), the reads taken
// together: every entry and line any of them held. What it lacks, no
// read held; a line lost at every read is all that can fool it. Read so
// before anything is concluded from an address missing: that an unban
// lifted it, that a ban has to be made (again), that another unban lifted
// it. The console must be aimed already.
BanListing CombinedListing(const Moderator& moderator);

// The ban listing of the server, for the ban list's tab, read on a drained
// channel (a late datagram of an earlier exchange is no entry); an unanswered
// listing when logged out or when the server cannot be reached.
BanListing ReadBanListing(const Moderator& moderator);

// What a listing the window read says of the bans that wait for the
// administrator: one whose address it now holds once, in an entry an unban
// could name (say he lifted one of two entries by hand), is Active again,
// with no reason left, and the next round of ExpiredBanLifts tries it with
// the usual refusals. Called by ReadBanListing and after the tab's unban.
void RecheckMarkedBans(const Moderator& moderator, const BanListing& listing);

// What the server says after "sv unban N".
struct UnbanConfirmation {
    BanListing listing;     // as read after the unban, the reads taken together
    bool readable = false;  // the listing can be acted on (BanListing::readable)
    int remaining = 0;      // entries still holding the address
    // The address went: the reply names it alone and the first read does
    // not hold it as often as before, or the reads together hold it fewer
    // times than before.
    bool confirmed = false;
    std::vector<Text> replies;  // the server's to "sv unban N"
};

// Sends "sv unban N" for the listed entry, recorded as an Unban action (its
// replies shown as a typed command's with `shown`), and reads the listing
// again to see whether the entry's address went from it: `before` is how
// many entries held it in the listing the number came from. A reply that
// names the address alone is the server's word and one read suffices;
// otherwise that the address, or any other, left is concluded only from
// the reads taken together (as CombinedListing's, the first being the one
// made after the unban). The console must be aimed already.
UnbanConfirmation UnbanAndConfirm(const Moderator& moderator, const BanEntry& entry, int before,
                                  bool shown);

struct UnbanOutcome {
    bool sent = false;       // "sv unban N" went out
    bool confirmed = false;  // the entry's address went (UnbanConfirmation)
    Text message;            // what the sink was told
    BanListing listing;      // the last listing read
};

// IGI 2 unbans by position, so the number an unban names is only as good as
// the listing it came from; another administrator can renumber the list
// before our unban arrives. That cannot be closed from here, only kept as
// narrow as it goes and never silent: the channel is drained before a
// listing is read (a late datagram is no entry), the listing is read at
// least twice and nothing goes out from reads that disagree (an entry
// renumbered), no pause falls between the listing and the unban chosen
// from it, and the listing read after the unban is compared with the one
// before. When any address but the wanted
// one left (the one the server's reply names, when it names one), the
// sink's line() and attention() say "sv unban N lifted X's ban, not A's",
// and X's bans are marked NeedsAttention with reg::kBanAgain, for
// BanAgainWhenSeen; when several left and the reply does not say which was
// ours, each is named and marked for the administrator instead.

// Lifts the entry the ban list's tab showed: reads the listing afresh and
// sends "sv unban N" only while number N still holds that address (once);
// then reads the listing again to confirm, and records the register's bans
// of the address as lifted by hand (reg::kLiftedByHand) once it is gone
// from the list.
UnbanOutcome UnbanEntry(const Moderator& moderator, const BanEntry& shown);

// Why a recorded ban is lifted: its time is up, or it carried another
// server's ban (reg::NewBan::carriesBan) and that one ended.
enum class LiftCause { Expired, CarriedEnded };

// Lifts one ban of the register as ExpiredBanLifts does (below): the
// listing read steady on a drained channel (SteadyListing), "sv unban" with
// the number of the one entry holding its address, the listing read after
// it lacking it; then recorded as lifted (reg::kLiftedExpired or
// reg::kLiftedWithCarried), else marked NeedsAttention with why. False when
// it was put off: no steady listing came, and nothing was sent. The console
// must be logged in and aimed, and the moderator's log set.
bool LiftRecordedBan(const Moderator& moderator, const reg::BanRecord& ban, LiftCause cause);

// The lifting of bans whose time is up, one ban a step, so that a window
// calls it from a timer and stays responsive: for each, the listing is read,
// "sv unban" goes out with the number of the one entry holding its address,
// and the listing read again must lack it; the ban is then recorded as
// lifted (reg::kLiftedExpired). When the listing cannot be read or holds the
// address twice or not at all, nothing is sent, the ban is marked
// NeedsAttention and the sink's attention() says why. Bans already marked
// are tried again only once after retryMarked() (after a login), so that a
// ban that needs the administrator does not ring every round.
//
// A ban's limit is wall-clock time, and a clock set forward (by hand, by a
// wrong time server, a clock kept in local time by another system) would
// lift every timed ban it jumps over, for good. So each step also compares
// the wall clock's advance since the last step with the monotonic clock's:
// where the wall clock ran ahead by more than a minute, that jump is kept
// (in memory: nothing tells a jump made while the program was closed from
// time that really passed). A ban whose time is up only with more than a
// day of such jumps since it was made is not lifted: it is marked
// NeedsAttention with reg::kClockJumped and the administrator asked; it is
// not tried again by itself, only lifted by hand. A machine that sleeps
// counts as a jump too (the monotonic clock stops there), which asks once
// more than needed, never less.
//
// Nothing is lifted while the moderator's holdsLease says no: another
// program on the same register lifts this server's bans, and two lifters
// would each unban by a number the other's unban moved.
class ExpiredBanLifts {
public:
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
    explicit ExpiredBanLifts(SteadyClock steadyNow = std::chrono::steady_clock::now)
        : m_steadyNow(std::move(steadyNow)) {}

    void retryMarked();
    // Lifts at most one ban whose time is up, when logged in; true when
    // another is due, for the caller to come back after a pause (commands
    // are paced by the caller: at most four go out in one step). Call it at
    // every tick, due or not, logged in or not: each call watches the clock.
    bool liftNext(const Moderator& moderator);
    // The ban the last liftNext put off (LiftRecordedBan said so), for a
    // caller that bounds how often one may be; none when it put none off.
    std::optional<std::int64_t> putOff() const { return m_lastPutOff; }

private:
    struct ClockJump {
        reg::WallTime seenAt;        // the wall clock at the step that saw it
        std::chrono::seconds ahead;  // negative: set back
    };

    std::optional<reg::BanRecord> nextDue(const Moderator& moderator) const;
    // Whether another ban is due in this round; ends the round when none is.
    bool anotherDue(const Moderator& moderator);
    void watchClock(reg::WallTime now);
    // How far the wall clock was set forward since `since`, less how far
    // back.
    std::chrono::seconds jumpedSince(reg::WallTime since) const;

    SteadyClock m_steadyNow;
    std::optional<std::pair<reg::WallTime, std::chrono::steady_clock::time_point>> m_lastStep;
    std::vector<ClockJump> m_jumps;
    bool m_retryMarked = false;
    std::vector<std::int64_t> m_retried;
    // Put off in this round: the list changed under them.
    std::vector<std::int64_t> m_putOff;
    std::optional<std::int64_t> m_lastPutOff;
};

// Bans again, with Ban and its number check, each player whose address has
// a ban marked reg::kBanAgain (lifted by someone else's unban), as the
// address lookup found him on the server; the marked ban is then recorded
// as lifted (reg::kBannedAgain), the new one holding it. A steady listing
// is read first: one that holds the address still says that the unban's
// listing only lost its line, and the marked ban is Active again, with no
// command; with no steady listing nobody is banned this time.
void BanAgainWhenSeen(const Moderator& moderator, const std::vector<ModeratedPlayer>& players);

// Every due ban in one go, paced by blocking pauses between bans, for a
// program with no event loop.
void LiftExpiredBans(const Moderator& moderator, bool retryMarked);
