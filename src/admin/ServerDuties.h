#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "admin/AdminConsole.h"
#include "admin/Moderation.h"
#include "admin/ModerationLog.h"
#include "admin/ModerationSink.h"
#include "admin/ServiceConsole.h"
#include "base/Text.h"
#include "register/PlayerRegister.h"
#include "status/PlayerTable.h"

// The standing duties of an administrator that a program logged in by
// itself does for one server, stepped by its caller after each answered
// poll of that server, with the same core the window uses (Moderation.h):
//
// 1. the address lookup ("sv finger"), whose nicks and addresses go back to
//    the caller for the register;
// 2. BanAgainWhenSeen with the players the lookup found;
// 3. ban everywhere, when it is on: a player whose address another listed
//    server bans (an Active ban of its own, not one carried there) is banned
//    here with Ban()'s number check, recorded as carrying that ban
//    (reg::NewBan::carriesBan), ending when it ends, and lifted when it is
//    lifted before its time. A ban that waits for the administrator on its
//    server is carried nowhere, and an address that a steady listing
//    (SteadyListing) holds already gets no second ban;
// 4. the lifting of bans whose time is up (ExpiredBanLifts), one a step,
//    only while the caller's lease on the server's bans is held;
// 5. every command that changes the server is confirmed by reading the
//    server again, and tried once more only after it was read again: a
//    kick by the next poll's status no longer listing that nick under that
//    number, a ban by the listing holding the address, an unban by the
//    listing no longer holding it (a second "sv unban" is chosen from a new
//    listing, never the old one). That an address left the list is taken
//    only from kReadsForAbsence reads together, since a listing comes one
//    datagram a line and a line is lost on its own. One that fails twice is
//    marked for the administrator (a ban: NeedsAttention with why) and
//    reported;
// 6. reports of what was done and what could not be done, each fact once.
//
// Nothing here keeps more than a bounded memory: the facts reported, the
// bans retried and the kicks waiting are capped, the oldest going first.
// Replies are bounded by the console (ReadReplies' limits), and the lookup
// keeps one line per player slot.

// One fact for the caller to tell, once.
struct DutyReport {
    enum class Kind {
        BanLifted,           // a ban whose time was up, lifted
        BanCarried,          // banned here because another server bans the address
        CarriedBanLifted,    // lifted here because the ban it carried was lifted
        NeedsAdministrator,  // an action that could not be done or confirmed
        PasswordRefused,     // the server refused the console's login
        ConsoleDrops,        // the console keeps losing its login
    };
    Kind kind = Kind::NeedsAdministrator;
    // The ban of this server it is about; 0 for none (a kick, a login).
    std::int64_t banId = 0;
    Text nick{};
    Text address{};
    // NeedsAdministrator: why, as the register keeps it (words, or one of
    // the reg::k... names, shown as the register window shows them).
    Text why{};
    // BanCarried, CarriedBanLifted: the other server's ban, and its server.
    std::int64_t carries = 0;
    reg::RegisterServer from{};
    // ConsoleDrops: the re-logins in the last hour.
    int relogins = 0;
};

// The console's login as its owner sees it before a step.
struct ConsoleHealth {
    bool refused = false;    // the password was refused at the last login
    int recentRelogins = 0;  // logins lost and made again in the last hour
};

// What a service's console says of its login.
inline ConsoleHealth HealthOf(const ServiceConsole& console) {
    return {.refused = console.login() == ServiceConsole::Login::Refused,
            .recentRelogins = console.recentRelogins()};
}

// What a step found and did.
struct DutyStep {
    // Each nick the lookup placed, with its address, for the register's
    // addressesSeen().
    std::vector<std::pair<Text, Text>> addresses;
    std::vector<DutyReport> reports;
};

struct DutySettings {
    bool liftBans = true;
    bool banEverywhere = false;
};

// Ban everywhere's view of the other listed servers' bans, as the register
// holds them.
struct BansElsewhere {
    // The Active bans of the other listed servers (not this one's).
    std::function<std::vector<reg::BanRecord>()> active;
    // One ban by its id; none when it is not known or the register is
    // unavailable (then nothing carried is lifted).
    std::function<std::optional<reg::BanRecord>(std::int64_t)> find;
};

// Who asked for a kick or ban when it is not the service on its own: a
// rule, named in the rows it leaves (reg::Action::who, reg::NewBan::who),
// with what made it act.
struct DutyAuthor {
    Text who{};
    Text facts{};
};

class ServerDuties {
public:
    using WallClock = std::function<reg::WallTime()>;
    using SteadyClock = ExpiredBanLifts::SteadyClock;

    struct Setup {
        AdminConsole& console;
        ModerationLog& log;  // this server's
        // Where the core's lines go (a log); may be null.
        ModerationSink* sink = nullptr;
        WallClock wallNow;
        SteadyClock steadyNow = std::chrono::steady_clock::now;
        // Whether this program holds the lease on lifting this server's
        // bans; empty: always. Asked right before each lift.
        std::function<bool()> holdsLease{};
        DutySettings settings{};
        // Used only with settings.banEverywhere.
        BansElsewhere elsewhere{};
    };

    explicit ServerDuties(Setup setup);
    ~ServerDuties();
    ServerDuties(const ServerDuties&) = delete;
    ServerDuties& operator=(const ServerDuties&) = delete;

    // A kick, sent at the next step and confirmed by the poll after it.
    // False when too many wait already.
    bool kick(const ModeratedPlayer& player, const KickRequest& request,
              const DutyAuthor& author = {});
    // A ban, made at the next step with Ban()'s number check while the
    // lookup places the player at that number and nick, and confirmed by the
    // listing after it (an Unconfirmed one is followed up as every ban this
    // program makes). It ends `lasts` after it is made (the request's limit
    // is shown). Dropped when he left before it went out; false when too
    // many wait already.
    bool ban(const ModeratedPlayer& player, const BanRequest& request, std::chrono::seconds lasts,
             const DutyAuthor& author = {});

    // After an answered poll of the server: its listed players (slots
    // 0..n-1) and the console's login, which the caller made first
    // (ServiceConsole::logIn); logged out, only the login's troubles are
    // reported. Blocks while the exchanges run; a channel failure ends the
    // step, and what it left undone waits for the next one.
    DutyStep step(const std::vector<PlayerSlot>& listed, const ConsoleHealth& health);

    // How many kicks may wait, and how many facts, retried bans and made
    // bans are remembered.
    static constexpr std::size_t kMostKicks = 64;
    static constexpr std::size_t kMostRemembered = 4096;
    // Re-logins in an hour from which the console is said to keep dropping
    // the service; it is said again only after they fell to half.
    static constexpr int kDropsTold = 6;
    // Polls at which a failed lift is looked at again before the
    // administrator is asked, when no listing could be read or no unban
    // went out; a lift put off for want of a steady listing counts as one.
    static constexpr int kMostLiftFollowUps = 10;
    // Reads of the ban listing taken together before an address is taken as
    // gone from it (Moderator::readsForAbsence). A service's console loses
    // single datagrams, a listing's lines among them: at 30 % loss a line
    // is still missing after ten reads about once in 60 000 (0.3^10, more
    // with lost requests), where six let one lift in a thousand go wrong.
    // Ten that answered: a read the console could not send (its login lost)
    // or that came back empty is asked again, up to ten more.
    static constexpr int kReadsForAbsence = 10;

private:
    class TappedConsole;
    class TappedLog;
    struct PendingKick {
        ModeratedPlayer player;
        KickRequest request;
        DutyAuthor author{};
        int sent = 0;     // "sv kick" went out this often
        int notSent = 0;  // steps at which it could not go out
    };
    struct PendingBan {
        ModeratedPlayer player;
        BanRequest request;
        std::chrono::seconds lasts{0};
        DutyAuthor author{};
        int notSent = 0;  // steps at which it could not go out
    };

    void noteHealth(const ConsoleHealth& health);
    std::vector<ModeratedPlayer> lookUp(const std::vector<PlayerSlot>& listed, DutyStep& step);
    void followKicks(const std::vector<PlayerSlot>& listed);
    void followBans(const std::vector<PlayerSlot>& listed,
                    const std::vector<ModeratedPlayer>& players);
    void followLifts();
    void followBanAgainMarks();
    void banEverywhere(const std::vector<ModeratedPlayer>& players);
    void followUnconfirmedBans(const std::vector<ModeratedPlayer>& players);
    void reportCarried(const reg::BanRecord& ban);
    void liftExpired();
    // Counts a lift put off (no steady listing, nothing sent) as a follow-up
    // of that ban; at kMostLiftFollowUps the ban is the administrator's.
    void putOff(std::int64_t id);
    // Runs one lift, noting for each ban it marked whether "sv unban" went
    // out.
    void lifting(const std::function<void()>& lift);
    void reportChanges();

    // Adds the report unless `key` was reported already (none: always).
    void report(DutyReport report, const Text& key);
    Moderator moderator() const;

    Setup m_setup;
    std::unique_ptr<TappedConsole> m_console;
    std::unique_ptr<TappedLog> m_log;
    std::unique_ptr<ModerationSink> m_sink;
    ExpiredBanLifts m_lifts;
    std::deque<PendingKick> m_kicks;
    std::deque<PendingBan> m_bans;
    std::deque<Text> m_told;
    // A lift that failed: looked at again on the next poll with the
    // listing read afresh.
    struct LiftTrack {
        std::int64_t id = 0;
        int unconfirmed = 0;  // unbans that went out and were not confirmed
        int followUps = 0;
        bool waiting = false;
    };
    LiftTrack& trackOf(std::int64_t id);
    std::deque<LiftTrack> m_liftTracks;
    // Bans a lift marked reg::kBanAgain (another address's unban lifted
    // them, by the listing after it), with the polls they were looked at:
    // reported only once a steady listing read afresh lacks them too.
    struct BanAgainCheck {
        std::int64_t id = 0;
        int followUps = 0;
    };
    std::deque<BanAgainCheck> m_banAgainChecks;
    // Bans given their second try.
    std::deque<std::int64_t> m_banRetried;
    // Bans this program made (ban again, ban everywhere): an Unconfirmed
    // one is followed up; carried ones are known by their link.
    std::deque<std::int64_t> m_made;
    bool m_refusedTold = false;
    bool m_dropsTold = false;
    bool m_lookupRecorded = false;
    int m_relogins = 0;
    std::vector<DutyReport> m_reports;
};
