#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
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

namespace reg {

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

struct Action {
    WallTime at;
    ActionKind kind = ActionKind::Command;
    Text command;  // without the leading "/"; for Login: empty
    Text reply;    // cut by the register to its bound
};

enum class BanLimit { Permanent, Hour, Day, Week, Month };

struct NewBan {
    WallTime at;
    Text address;  // IPv4 as the finger walk gave it
    Text nick;
    int playerNumber = 0;
    Text reason;
    Text who;  // the system user name
    BanLimit limit = BanLimit::Day;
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
    Text liftedHow;  // "expired", "by hand", or why it needs attention
};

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
};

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

    // --- The poll's path: one transaction each, prepared statements.
    // An answered poll with the players it listed (slots 0..n-1).
    void answeredPoll(const RegisterServer& server, WallTime at,
                      const std::vector<PlayerSlot>& listed);
    // A poll without an answer; the sixth in a row ends every session.
    void unansweredPoll(const RegisterServer& server, WallTime at, int unansweredInARow);
    // Another server was chosen, or the window closes: every open session
    // ends at the last time its player was seen.
    void endSessions(WallTime at);

    // The finger walk's result while logged in: each nick with its address.
    void addressesSeen(const RegisterServer& server, WallTime at,
                       const std::vector<std::pair<Text, Text>>& nickAndAddress);
    void recordAction(const RegisterServer& server, const Action& action);

    // --- Bans made through the program.
    std::int64_t addBan(const RegisterServer& server, const NewBan& ban);
    void setBanState(std::int64_t banId, BanState state, WallTime at, const Text& how);
    // Bans of this server whose time is up at `now` and not lifted yet.
    std::vector<BanRecord> bansDue(const RegisterServer& server, WallTime now);
    std::vector<BanRecord> bans(const RegisterServer& server);

    // --- Notes and forgetting.
    Text note(const Text& nick);
    void setNote(const Text& nick, const Text& note, WallTime at);
    // Deletes one nick with its sessions, addresses and note.
    void forgetPlayer(const Text& nick);

    // --- What the register window reads.
    // Part of a nick, or the start of an address; empty: everyone. Bounded.
    std::vector<PlayerSummary> findPlayers(const Text& search, int most = 500);
    std::vector<Alias> aliases(const Text& nick);
    std::vector<SessionRecord> sessions(const Text& nick, int most = 200);
    std::vector<CountSample> counts(const RegisterServer& server, WallTime from, WallTime to);
    // Average players by [day of week 0=Monday][hour], over the samples kept.
    std::vector<std::vector<double>> busiestHours(const RegisterServer& server);
    // Newest first; `serverFilter` empty for all, `textFilter` a part of
    // the command or the reply.
    std::vector<ActionRecord> actions(const Text& serverFilter, const Text& textFilter,
                                      int most = 1000);
    std::vector<RegisterServer> servers();

    // Deletes what is older than the settings keep. Cheap enough to call
    // once an hour; never on the poll's path.
    void applyRetention(WallTime now);

    // What the window's memo says once: "Rejestr graczy niedostępny: ..."
    // when the register stopped working, or where a damaged file went.
    std::optional<Text> takeNotice();
    bool available() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// Where the register's file is: $XDG_DATA_HOME/zorbalin/register.sqlite
// (default ~/.local/share/zorbalin/) or %LOCALAPPDATA%\zorbalin\register.sqlite.
std::filesystem::path DefaultRegisterFile();

}  // namespace reg
