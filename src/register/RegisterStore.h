#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "register/PlayerRegister.h"
#include "register/SessionTracker.h"
#include "register/Sqlite.h"

// The register's queries over an open, up-to-date file. Every call may throw
// sql::Error; PlayerRegister turns that into its notice. Times cross as Unix
// seconds, texts as UTF-8 (both in Sqlite.h's wrappers and here).
namespace reg {

// A session still open in the file and seen this recently goes on when its
// nick is listed again: another window polls the same server, or this
// program was restarted at once. Longer than six silent polls of 3 s, after
// which a running window ends its sessions itself; older open sessions were
// left by a program that did not close, and end when the file is opened.
inline constexpr std::chrono::seconds kSessionGoesOnWithin{30};

std::int64_t ToUnixSeconds(WallTime time);
WallTime FromUnixSeconds(std::int64_t seconds);

// Lower case for Windows-1250, Polish letters included, for searches that do
// not care about case (SQLite's own knows ASCII only).
Text FoldCase(const Text& text);

class RegisterStore {
public:
    // Takes a connection with the current schema; adds to it the function
    // the searches use.
    explicit RegisterStore(sql::Database db);

    // --- The poll's path.
    void answeredPoll(const RegisterServer& server, WallTime at,
                      const std::vector<PlayerSlot>& listed);
    void unansweredPoll(const RegisterServer& server, int unansweredInARow);
    void endSessions();
    // Ends the sessions left open in the file and not seen since `before`.
    void closeStaleSessions(WallTime before);
    std::size_t openSessions() const { return m_tracker.openSessions(); }

    void addressesSeen(const RegisterServer& server, WallTime at,
                       const std::vector<std::pair<Text, Text>>& nickAndAddress);
    void recordAction(const RegisterServer& server, const Action& action);

    std::int64_t addBan(const RegisterServer& server, const NewBan& ban);
    void setBanState(std::int64_t banId, BanState state, WallTime at, const Text& how);
    std::vector<BanRecord> bansDue(const RegisterServer& server, WallTime now);
    std::vector<BanRecord> bans(const RegisterServer& server, int most);
    std::vector<BanRecord> bansOfPlayer(const Text& nick, int most);
    std::optional<BanRecord> ban(std::int64_t banId);

    Text note(const Text& nick);
    void setNote(const Text& nick, const Text& note, WallTime at);
    void forgetPlayer(const Text& nick);

    std::vector<PlayerSummary> findPlayers(const Text& search, int most);
    std::vector<Alias> aliases(const Text& nick, int most);
    std::vector<SessionRecord> sessions(const Text& nick, int most);
    std::vector<CountSample> counts(const RegisterServer& server, WallTime from, WallTime to);
    std::vector<std::vector<double>> busiestHours(const RegisterServer& server);
    std::vector<ActionRecord> actions(const Text& serverFilter, const Text& textFilter, int most);
    std::vector<RegisterServer> servers();

    void applyRetention(WallTime now, int retentionDays);

private:
    // The server's row, made (or its name updated) where needed; a poll of
    // the same server asks the file nothing.
    std::int64_t serverId(const RegisterServer& server);
    std::optional<std::int64_t> existingServerId(const RegisterServer& server);
    void endTracked(const std::vector<std::int64_t>& sessions);

    sql::Database m_db;

    struct KnownServer {
        Text host;
        std::uint16_t port = 0;
        Text name;
        std::int64_t id = 0;
    };
    std::optional<KnownServer> m_knownServer;
    // The server whose sessions m_tracker follows.
    std::optional<std::int64_t> m_polledServer;
    SessionTracker m_tracker;

    // The poll's own statements, prepared once.
    sql::Statement m_findServer;
    sql::Statement m_upsertServer;
    sql::Statement m_findOpenSession;
    sql::Statement m_insertSession;
    sql::Statement m_updateSession;
    sql::Statement m_endSession;
    sql::Statement m_upsertCount;
};

}  // namespace reg
