#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "register/PlayerRegister.h"
#include "register/SessionTracker.h"
#include "register/Sqlite.h"

// The register's SQL over an open, up-to-date file. Every step may throw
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

// The register's file while it is open: the connection, and what the poll
// keeps from one call to the next (its prepared statements, the servers'
// rows, each server's sessions open in memory). PlayerRegister's calls run their
// SQL on it, each in RegisterStore.cpp. The queries meet the database only
// through Sqlite.h's Database and Statement; what is SQLite's own is the
// search function the constructor adds and PlayerRegister.cpp's opening.
class RegisterStore {
public:
    // Takes a connection with the current schema; adds to it the function
    // the searches use.
    explicit RegisterStore(sql::Database db);

    sql::Database& db() { return m_db; }

    // The server's row, made (or its name updated) where needed; a poll of
    // a server seen before asks the file nothing.
    std::int64_t serverId(const RegisterServer& server);
    std::optional<std::int64_t> existingServerId(const RegisterServer& server);

    // Every session followed, of every server, ends at the last time its
    // player was seen.
    void endSessions();
    // These sessions end; only their flag changes.
    void endTracked(const std::vector<std::int64_t>& sessions);
    // Ends the sessions left open in the file and not seen since `before`.
    void closeStaleSessions(WallTime before);

    // Each server's open sessions, by its row, from its first poll on (when
    // the sessions another program follows are adopted).
    std::unordered_map<std::int64_t, SessionTracker> trackers;
    std::size_t openSessions() const;

    // The poll's own statements, prepared once.
    struct PollStatements {
        sql::Statement findServer;
        sql::Statement upsertServer;
        sql::Statement findOpenSession;
        sql::Statement insertSession;
        sql::Statement updateSession;
        sql::Statement endSession;
        sql::Statement upsertCount;
    };
    PollStatements poll;

private:
    sql::Database m_db;

    struct KnownServer {
        Text name;
        std::int64_t id = 0;
    };
    // By host and port: rows are never deleted, so an id once read holds.
    std::map<std::pair<Text, std::uint16_t>, KnownServer> m_knownServers;
};

}  // namespace reg
