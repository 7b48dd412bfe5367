#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "base/Text.h"
#include "status/PlayerTable.h"

// The player register: what the window has seen of the players of the
// servers it watched (sessions, addresses, player counts), what was done to
// them (the administration commands sent, bans with reasons and time limits)
// and the administrator's notes, kept in one SQLite file per user.
//
// Texts come in and go out in Windows-1250, as everywhere in the program; the
// file holds UTF-8, so that any SQLite tool reads it. Times are wall-clock
// times (the file keeps Unix seconds, UTC), always passed in, never read from
// the system here.
//
// A failure of the register never reaches the caller: every call returns
// normally, whatever the disk does, and the register tells once, through
// takeNotice(), that it is unavailable and why; it tries again later. Nothing
// here waits for the network, and the poll's path costs one transaction.
//
// One thread uses a PlayerRegister (the window's, or zorbalin-watch's for
// every server it polls). Other programs, and other PlayerRegisters, may use
// the same file at the same time.

namespace reg {

class RegisterStore;

using WallClock = std::chrono::system_clock;
using WallTime = WallClock::time_point;

// A server as the window polls it: the host and port, with the name the
// list gives it. The host and port make its identity; the name is updated.
struct RegisterServer {
    Text host;
    std::uint16_t port = 0;
    Text name;
};

// What the window sends, as the journal ("Dziennik") shows it.
enum class ActionKind {
    Login,     // the outcome only: never the password
    Command,   // typed
    Repeated,  // one round of the repeat list, as one row
    Greeting,
    Finger,  // the address lookup, once per session of the window's login
    Kick,
    Ban,
    Unban,
    ListBan,
};

inline constexpr std::array<ActionKind, 9> kActionKinds = {
    ActionKind::Login,    ActionKind::Command, ActionKind::Repeated,
    ActionKind::Greeting, ActionKind::Finger,  ActionKind::Kick,
    ActionKind::Ban,      ActionKind::Unban,   ActionKind::ListBan,
};

// The name the file gives a kind (`login`, `command`, ...): stable, never
// translated.
Text StableName(ActionKind kind);

struct Action {
    WallTime at{};
    ActionKind kind = ActionKind::Command;
    Text command{};  // without the leading "/"; for Login: empty
    Text reply{};    // cut by the register to its bound
    Text reason{};   // a kick's or ban's, as the administrator typed it
    // Who sent it; empty when recorded: the register's own (who()). Empty
    // when read: a row from before the register kept it. A rule's action
    // names the rule (RuleWho).
    Text who{};
    // What made a rule act (the ping series, the word matched, the alias
    // and its address); empty for what a person sent.
    Text facts{};

    // The register keeps a reply's first 64 KiB (characters, as the server
    // sent them), and the facts' first 4 KiB. A login's command is never
    // kept, whatever it holds.
    static constexpr std::size_t kMostReplyBytes = 64 * 1024;
    static constexpr std::size_t kMostFactsBytes = 4 * 1024;
};

// Who a rule's action names in the journal and in a ban: "rule:NAME", the
// rule's name as its file gives it.
inline constexpr char kRuleWhoPrefix[] = "rule:";
Text RuleWho(const Text& rule);
// The rule a `who` names; none for a person or a program.
std::optional<Text> RuleOfWho(const Text& who);

enum class BanLimit { Permanent, Hour, Day, Week, Month };

// How long a ban of that limit lasts (a month is 30 days); none: permanent.
std::optional<std::chrono::seconds> BanDuration(BanLimit limit);

struct NewBan {
    WallTime at{};
    Text address{};  // IPv4 as the finger walk gave it
    Text nick{};
    int playerNumber = 0;
    Text reason{};
    Text who{};  // who made it; empty: the register's own (who())
    BanLimit limit = BanLimit::Day;
    // A ban made on this server because another listed server bans the
    // address: that ban's id. It ends when that one does (`until`, which
    // then replaces `limit`), and is lifted with it.
    std::optional<std::int64_t> carriesBan{};
    std::optional<WallTime> until{};
};

enum class BanState {
    Unconfirmed,  // the listing after the ban did not hold the address
    Active,
    NeedsAttention,  // its time is up, but the lift could not be done safely
    Lifted,
};

struct BanRecord {
    std::int64_t id = 0;
    RegisterServer server;
    Text address;
    Text nick;
    int playerNumber = 0;
    Text reason;
    Text who;
    WallTime at;
    std::optional<WallTime> until;  // none: permanent
    BanState state = BanState::Active;
    std::optional<WallTime> liftedAt;
    Text liftedHow;  // one of the k... names below, or why it needs attention
    std::optional<std::int64_t> carriesBan;  // as NewBan::carriesBan
};

// The names a lifted ban's `how` holds in the file (bans.how): they stay the
// same whatever language the program speaks, and are translated only when
// shown.
inline constexpr char kLiftedExpired[] = "expired";
inline constexpr char kLiftedByHand[] = "by hand";
// An unban meant for another ban lifted this one (NeedsAttention): the
// address is banned again when it is next seen on the server.
inline constexpr char kBanAgain[] = "lifted by mistake";
// Lifted when its address was banned again after such a mistake (a new ban
// record holds it now).
inline constexpr char kBannedAgain[] = "banned again";
// Due only by a wall clock that was set forward since the ban was made
// (NeedsAttention): lifted by hand, never by itself.
inline constexpr char kClockJumped[] = "clock set forward";
// Lifted because the other server's ban it carried (NewBan::carriesBan)
// ended.
inline constexpr char kLiftedWithCarried[] = "with the ban it carried";

struct PlayerSummary {
    Text nick;
    Text lastAddress;
    WallTime firstSeen;
    WallTime lastSeen;
    int sessions = 0;
    std::chrono::seconds played{0};
    std::int64_t kills = 0;
    std::int64_t deaths = 0;
};

struct Alias {
    Text nick;
    Text address;  // the address the two nicks share
    WallTime lastSeen;
};

struct SessionRecord {
    RegisterServer server;
    Text nick;
    int playerNumber = 0;
    Text team;
    WallTime start;
    WallTime end;  // the last time seen, for an open session too
    bool open = false;
    Text kills;
    Text deaths;
    Text ping;
};

struct CountSample {
    WallTime minute;
    int highest = 0;
    int last = 0;
};

struct ActionRecord {
    std::int64_t id = 0;
    RegisterServer server;
    Action action;
    // For a ban, the ban it made as the register keeps it, with its end
    // (none: permanent); no id for the other kinds and for a ban the
    // register has no record of.
    std::optional<std::int64_t> banId{};
    std::optional<WallTime> banUntil{};
};

// Which rows of the journal to read. Case does not matter in the texts.
struct JournalFilter {
    // Empty for all, else a part of the server's name or of "host:port".
    Text server{};
    // A part of the command, the reply, the reason or the facts.
    Text text{};
    // Empty for every kind.
    std::vector<ActionKind> kinds{};
};

// Average players by [day of the week, 0 = Monday][hour] of the local time;
// none where no poll was answered (zero: polls saw the server empty).
inline constexpr std::size_t kDaysPerWeek = 7;
inline constexpr std::size_t kHoursPerDay = 24;
using WeekHours = std::array<std::array<std::optional<double>, kHoursPerDay>, kDaysPerWeek>;

struct RegisterSettings {
    bool enabled = true;
    // Sessions, addresses and actions older than this go; counts keep 400.
    int retentionDays = 90;
    static constexpr int kFewestDays = 7;
    static constexpr int kMostDays = 3650;
    static constexpr int kCountDays = 400;
};

class PlayerRegister {
public:
    // The file is opened (and created, mode 0600, in WAL mode) on first use.
    explicit PlayerRegister(std::filesystem::path file, RegisterSettings settings = {});
    ~PlayerRegister();
    PlayerRegister(const PlayerRegister&) = delete;
    PlayerRegister& operator=(const PlayerRegister&) = delete;

    const std::filesystem::path& file() const;
    void setSettings(const RegisterSettings& settings);
    const RegisterSettings& settings() const;
    // The name recorded as who sent a command or made a ban where the
    // caller names nobody: the one set ("zorbalin-watch" for the service),
    // else the system user running this program.
    void setWho(const Text& who);
    Text who() const;

    // --- The poll's path: one transaction each, prepared statements.
    // Each server's sessions are followed on their own, by its own polls: a
    // program polling many servers (zorbalin-watch) passes them all through
    // one register, and a poll of one server never ends another's sessions.
    // The window, following one server, calls endSessions() when another is
    // chosen. A session of the same server and nick still open in the file and seen
    // in the last 30 seconds (another window watching that server, or this
    // program restarted at once) goes on rather than starting anew; older
    // ones, left open by a program that did not close, end at their last
    // time seen when the file is opened.
    //
    // An answered poll with the players it listed (slots 0..n-1).
    void answeredPoll(const RegisterServer& server, WallTime at,
                      const std::vector<PlayerSlot>& listed);
    // A poll without an answer; the sixth in a row ends every session of
    // that server.
    void unansweredPoll(const RegisterServer& server, WallTime at, int unansweredInARow);
    // Another server was chosen, or the window closes: every open session
    // of every server followed ends at the last time its player was seen,
    // and what the journal file (`-wal`) holds is copied into the file.
    void endSessions(WallTime at);

    // The finger walk's result while logged in: each nick with its address.
    void addressesSeen(const RegisterServer& server, WallTime at,
                       const std::vector<std::pair<Text, Text>>& nickAndAddress);
    void recordAction(const RegisterServer& server, const Action& action);

    // --- Bans made through the program.
    // A new ban is Active; its id, or 0 when the register is unavailable.
    std::int64_t addBan(const RegisterServer& server, const NewBan& ban);
    // Lifted records `at` as the time of the lift; every state keeps `how`
    // ("expired", "by hand", or why the ban needs attention).
    void setBanState(std::int64_t banId, BanState state, WallTime at, const Text& how);
    // Bans of this server whose time is up at `now`, Active or Unconfirmed
    // (those that need attention wait for the administrator). Oldest first.
    std::vector<BanRecord> bansDue(const RegisterServer& server, WallTime now);
    // Newest first, bounded.
    std::vector<BanRecord> bans(const RegisterServer& server, int most = 1000);
    std::vector<BanRecord> bansOfPlayer(const Text& nick, int most = 200);
    std::optional<BanRecord> ban(std::int64_t banId);

    // --- Who lifts a server's bans whose time is up. IGI 2 unbans by the
    // number its listing gives, which every unban moves, so two programs
    // lifting the same server's bans (the window and zorbalin-watch on one
    // file) could each send "sv unban N" from the same listing and lift the
    // wrong one. One program at a time holds a lease on it, in the file.
    //
    // Takes or renews `holder`'s lease on lifting `server`'s bans, until now
    // + term (at most kLongestBanLease). True when `holder` holds it now. A
    // lease not renewed by its end passes to the next program that asks; so
    // does one that ends further ahead than kLongestBanLease, made before the
    // clock was set back. False too while the register is unavailable, and
    // for a holder without a name. One transaction that takes the write lock
    // first: two programs never both hold it.
    bool holdBanLease(const RegisterServer& server, const Text& holder, WallTime now,
                      std::chrono::seconds term);
    // Frees the lease when `holder` holds it (another server chosen, the
    // program ending); another's stays.
    void releaseBanLease(const RegisterServer& server, const Text& holder);
    static constexpr std::chrono::seconds kLongestBanLease{60 * 60};

    // --- Notes and forgetting.
    Text note(const Text& nick);
    void setNote(const Text& nick, const Text& note, WallTime at);
    // Deletes one nick with its sessions, addresses, note and exempt mark
    // (and the mark of each of his addresses no other nick was seen from),
    // and blanks the nick and those addresses where they stand alone in
    // the journal's commands, replies, reasons and facts; what was deleted
    // is overwritten in the file. Bans stay: they record what the
    // administrator did.
    void forgetPlayer(const Text& nick);

    // --- What no rule acts on. The administrator marks a nick (exactly as
    // the server sent it, as a note's) or an address; a rule acts on
    // nobody holding either.
    //
    // Whether the nick, or the address, is marked; an empty address asks
    // of the nick alone. False too while the register is unavailable
    // (available() tells): a caller that must not act on a marked player
    // holds back then.
    bool isExempt(const Text& nick, const Text& address);
    // Marks or unmarks, at once, as a note is saved.
    void setNickExempt(const Text& nick, bool exempt, WallTime at);
    void setAddressExempt(const Text& address, bool exempt, WallTime at);
    // Everyone marked, in order; bounded.
    std::vector<Text> exemptNicks(int most = 1000);
    std::vector<Text> exemptAddresses(int most = 1000);

    // --- What the register window reads.
    // Part of a nick, or the start of an address; empty: everyone. Bounded.
    // Case does not matter, for Polish letters too. The most recently seen
    // first.
    std::vector<PlayerSummary> findPlayers(const Text& search, int most = 500);
    // Other nicks seen from any address of this one, on any server; each
    // shared address once, the most recent first. Bounded.
    std::vector<Alias> aliases(const Text& nick, int most = 500);
    // The address the nick was last seen playing from on this server, among
    // those first seen at or before `at`; none when none was (the rules ask
    // it, live and in the back-test alike).
    std::optional<Text> addressOf(const RegisterServer& server, const Text& nick, WallTime at);
    // How many nicks were seen from the address, on any server.
    int nicksOfAddress(const Text& address);
    // The newest first.
    std::vector<SessionRecord> sessions(const Text& nick, int most = 200);
    // The minutes from `from` up to `to` (both included), oldest first;
    // beyond 100,000 samples only the newest.
    std::vector<CountSample> counts(const RegisterServer& server, WallTime from, WallTime to);
    // The week's hours over the samples kept (the highest of each minute).
    WeekHours busiestHours(const RegisterServer& server);
    // Newest first, at most `most` rows.
    std::vector<ActionRecord> actions(const JournalFilter& filter, int most = 1000);
    // The same, of every kind.
    std::vector<ActionRecord> actions(const Text& serverFilter, const Text& textFilter,
                                      int most = 1000);
    std::vector<RegisterServer> servers();

    // Deletes what is older than the settings keep, and copies the journal
    // file (`-wal`) into the file, so that a copy of the file alone is at
    // most this long behind. Cheap enough to call once an hour; never on
    // the poll's path.
    void applyRetention(WallTime now);

    // What the window's memo says once: "Rejestr graczy niedostępny: ..."
    // when the register stopped working, or where a damaged file went.
    std::optional<Text> takeNotice();
    // Enabled and not failing (before first use too).
    bool available() const;
    // The sessions followed in memory, for the benchmarks' memory check.
    std::size_t openSessions() const;

    // After a failure the register tries the file again on a call at least
    // this much later (by the times passed in).
    static constexpr std::chrono::seconds kRetryAfter{60};

private:
    // Runs `work` on the open file, opening it where that is allowed at `at`
    // (none: a call that says no time, which never retries a failed file).
    // Any failure makes the register unavailable with its one notice, and
    // the answer is then the empty one, Result{}. Every call above is one
    // `guarded` around its SQL, in RegisterStore.cpp.
    template <class Work>
    auto guarded(std::optional<WallTime> at, Work&& work);
    void run(std::optional<WallTime> at, const std::function<void(RegisterStore&)>& work);

    class Impl;
    std::unique_ptr<Impl> m_impl;
};

template <class Work>
auto PlayerRegister::guarded(std::optional<WallTime> at, Work&& work) {
    using Result = std::invoke_result_t<Work&, RegisterStore&>;
    if constexpr (std::is_void_v<Result>) {
        run(at, [&work](RegisterStore& store) { work(store); });
    } else {
        Result result{};
        run(at, [&](RegisterStore& store) { result = work(store); });
        return result;
    }
}

// Where the register's file is: $XDG_DATA_HOME/zorbalin/register.sqlite
// (default ~/.local/share/zorbalin/) or %LOCALAPPDATA%\zorbalin\register.sqlite.
std::filesystem::path DefaultRegisterFile();

}  // namespace reg
