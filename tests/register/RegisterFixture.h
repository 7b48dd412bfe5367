#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "register/PlayerRegister.h"
#include "support/WorkingFolder.h"

// What the register's tests share: two servers, times as seconds from a
// fixed moment, players as nick and number, and a look into the file with
// SQLite itself, as another tool would read it.
namespace register_test {

inline const reg::RegisterServer kServerX{.host = "192.0.2.10", .port = 26001, .name = "Serwer X"};
inline const reg::RegisterServer kServerY{.host = "192.0.2.20", .port = 26015, .name = "Serwer Y"};

// 2026-05-28 20:26:40 UTC, a Thursday.
inline constexpr std::int64_t kBase = 1'780'000'000;

inline reg::WallTime At(std::int64_t seconds) {
    return reg::WallTime(std::chrono::seconds(kBase + seconds));
}

inline constexpr std::int64_t kDay = 24 * 60 * 60;

struct Player {
    const char* nick;
    int number;
};

inline std::vector<PlayerSlot> Listed(std::initializer_list<Player> players) {
    std::vector<PlayerSlot> listed;
    for (const Player& player : players) {
        listed.push_back({.id = Text::FromBytes(std::to_string(player.number)),
                          .nick = PL(player.nick),
                          .kills = "3",
                          .deaths = "1",
                          .ping = "48",
                          .team = player.number % 2 == 0 ? "Consp" : "IGI"});
    }
    return listed;
}

// A fresh folder for one test, and the register's file in a folder below it
// that does not exist yet.
struct RegisterFolder {
    WorkingFolder folder;
    std::filesystem::path file =
        std::filesystem::path(folder.path()) / "data" / "zorbalin" / "register.sqlite";

    std::filesystem::path withSuffix(const char* suffix) const {
        std::filesystem::path path = file;
        path += suffix;
        return path;
    }
};

// The file opened with SQLite directly, beside the register's own connection.
class RawFile {
public:
    explicit RawFile(const std::filesystem::path& file) {
        const std::u8string utf8 = file.u8string();
        sqlite3_open_v2(std::string(utf8.begin(), utf8.end()).c_str(), &m_db, SQLITE_OPEN_READWRITE,
                        nullptr);
    }
    ~RawFile() { sqlite3_close_v2(m_db); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Every row, its columns joined by "|", as sqlite3 prints them.
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            return {"error: " + std::string(sqlite3_errmsg(m_db))};
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = sqlite3_column_text(statement, i);
                row += (i == 0 ? "" : "|") +
                       (text == nullptr ? std::string("NULL")
                                        : std::string(reinterpret_cast<const char*>(text),
                                                      sqlite3_column_bytes(statement, i)));
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    }
    std::string value(const std::string& sql) {
        const auto all = rows(sql);
        return all.empty() ? std::string() : all.front();
    }
    int exec(const std::string& sql) {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    }

private:
    sqlite3* m_db = nullptr;
};

// Takes from a file what version 4 added, the ban lifters' leases, so that
// it is as a program of version 3 left it; the caller sets the version.
inline int WithoutVersionFour(RawFile& raw) {
    return raw.exec("DROP TABLE ban_leases");
}

// Takes from a file what version 3 added to the journal, so that it is as
// an older program left it; the caller sets the version. The journal is
// made again as version 1 made it. SQLITE_OK when that went through.
inline int WithoutVersionThree(RawFile& raw) {
    return raw.exec(R"sql(
CREATE TABLE older (
    id INTEGER PRIMARY KEY,
    at INTEGER NOT NULL,
    server_id INTEGER NOT NULL REFERENCES servers (id),
    kind TEXT NOT NULL,
    command TEXT NOT NULL DEFAULT '',
    reply TEXT NOT NULL DEFAULT '',
    reason TEXT NOT NULL DEFAULT ''
);
INSERT INTO older SELECT id, at, server_id, kind, command, reply, reason FROM actions;
DROP TABLE actions;
ALTER TABLE older RENAME TO actions;
CREATE INDEX actions_at ON actions (at);
)sql");
}

// Takes from a file what version 5 added to the bans, the link of a carried
// ban, as WithoutVersionThree does for the journal.
inline int WithoutVersionFive(RawFile& raw) {
    return raw.exec(R"sql(
CREATE TABLE older (
    id INTEGER PRIMARY KEY,
    server_id INTEGER NOT NULL REFERENCES servers (id),
    address TEXT NOT NULL,
    nick TEXT NOT NULL DEFAULT '',
    player_number INTEGER NOT NULL DEFAULT 0,
    reason TEXT NOT NULL DEFAULT '',
    who TEXT NOT NULL DEFAULT '',
    at INTEGER NOT NULL,
    until INTEGER,
    state TEXT NOT NULL DEFAULT 'active',
    lifted_at INTEGER,
    how TEXT NOT NULL DEFAULT ''
);
INSERT INTO older SELECT id, server_id, address, nick, player_number, reason, who, at, until,
    state, lifted_at, how FROM bans;
DROP TABLE bans;
ALTER TABLE older RENAME TO bans;
CREATE INDEX bans_server ON bans (server_id, state, until);
CREATE INDEX bans_nick ON bans (nick);
)sql");
}

// Takes from a file what version 6 added: the exempt marks and the
// journal's facts, as WithoutVersionThree does for the journal's own.
inline int WithoutVersionSix(RawFile& raw) {
    return raw.exec(R"sql(
DROP TABLE exempt_nicks;
DROP TABLE exempt_addresses;
ALTER TABLE actions DROP COLUMN facts;
)sql");
}

}  // namespace register_test
