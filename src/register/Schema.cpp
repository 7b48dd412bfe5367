#include "register/Schema.h"

#include <string>

namespace reg::schema {

namespace {

// Each step brings the file from the version before it to its own. Steps are
// only ever added: a released one stays as it is, since files made by it
// exist.
struct Migration {
    int version;
    const char* sql;
};

constexpr Migration kMigrations[] = {
    {1, R"sql(
CREATE TABLE servers (
    id INTEGER PRIMARY KEY,
    host TEXT NOT NULL,
    port INTEGER NOT NULL,
    name TEXT NOT NULL DEFAULT '',
    UNIQUE (host, port)
);

CREATE TABLE sessions (
    id INTEGER PRIMARY KEY,
    server_id INTEGER NOT NULL REFERENCES servers (id),
    nick TEXT NOT NULL,
    player_number INTEGER NOT NULL,
    team TEXT NOT NULL DEFAULT '',
    start INTEGER NOT NULL,
    last_seen INTEGER NOT NULL,
    open INTEGER NOT NULL DEFAULT 1,
    kills TEXT NOT NULL DEFAULT '',
    deaths TEXT NOT NULL DEFAULT '',
    ping TEXT NOT NULL DEFAULT ''
);
-- A player's sessions; what starts a session looks up the open ones; what
-- retention deletes goes by the start, which a poll never changes.
CREATE INDEX sessions_nick ON sessions (nick, start);
CREATE INDEX sessions_open ON sessions (server_id, nick) WHERE open = 1;
CREATE INDEX sessions_start ON sessions (start);

CREATE TABLE addresses (
    id INTEGER PRIMARY KEY,
    server_id INTEGER NOT NULL REFERENCES servers (id),
    nick TEXT NOT NULL,
    address TEXT NOT NULL,
    first_seen INTEGER NOT NULL,
    last_seen INTEGER NOT NULL,
    UNIQUE (nick, address, server_id)
);
CREATE INDEX addresses_address ON addresses (address);

CREATE TABLE player_counts (
    server_id INTEGER NOT NULL REFERENCES servers (id),
    minute INTEGER NOT NULL,
    highest INTEGER NOT NULL,
    last INTEGER NOT NULL,
    PRIMARY KEY (server_id, minute)
) WITHOUT ROWID;

CREATE TABLE actions (
    id INTEGER PRIMARY KEY,
    at INTEGER NOT NULL,
    server_id INTEGER NOT NULL REFERENCES servers (id),
    kind TEXT NOT NULL,
    command TEXT NOT NULL DEFAULT '',
    reply TEXT NOT NULL DEFAULT '',
    reason TEXT NOT NULL DEFAULT ''
);
CREATE INDEX actions_at ON actions (at);

CREATE TABLE bans (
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
CREATE INDEX bans_server ON bans (server_id, state, until);
CREATE INDEX bans_nick ON bans (nick);

CREATE TABLE notes (
    nick TEXT PRIMARY KEY,
    text TEXT NOT NULL,
    updated INTEGER NOT NULL
);
)sql"},
    // A lifted ban's `how` holds the name of the way it was lifted. Before,
    // it held the text shown for it, in the language of the program that
    // lifted it: Polish or English.
    {2, R"sql(
UPDATE bans SET how = 'expired' WHERE state = 'lifted' AND how = 'wygasł';
UPDATE bans SET how = 'by hand' WHERE state = 'lifted' AND how IN ('zdjęty ręcznie', 'lifted by hand');
)sql"},
    // Who sent each command, as the bans already say who made them; rows
    // from before have it empty. A ban's row points at the ban it made,
    // for its time limit.
    {3, R"sql(
ALTER TABLE actions ADD COLUMN who TEXT NOT NULL DEFAULT '';
ALTER TABLE actions ADD COLUMN ban_id INTEGER REFERENCES bans (id);
)sql"},
    // Which program lifts a server's bans whose time is up: one at a time,
    // since IGI 2 unbans by a number that the other's unban moves. A
    // program holds the row until `until` and renews it while it lifts.
    {4, R"sql(
CREATE TABLE ban_leases (
    server_id INTEGER PRIMARY KEY REFERENCES servers (id),
    holder TEXT NOT NULL,
    until INTEGER NOT NULL
);
)sql"},
    // A ban made on one server because another listed server bans the
    // address points at that ban, which it ends and is lifted with.
    {5, R"sql(
ALTER TABLE bans ADD COLUMN carries INTEGER REFERENCES bans (id);
)sql"},
    // Nicks and addresses the administrator keeps out of the rules' reach,
    // and what made a rule act, beside its command in the journal. A nick
    // is matched as everywhere else, exactly as the server sent it.
    {6, R"sql(
CREATE TABLE exempt_nicks (
    nick TEXT PRIMARY KEY,
    updated INTEGER NOT NULL
);
CREATE TABLE exempt_addresses (
    address TEXT PRIMARY KEY,
    updated INTEGER NOT NULL
);
ALTER TABLE actions ADD COLUMN facts TEXT NOT NULL DEFAULT '';
)sql"},
};

}  // namespace

int CurrentVersion() {
    return std::end(kMigrations)[-1].version;
}

Outcome Migrate(sql::Database& db) {
    // Read before the transaction too: a file already up to date (every
    // start but the first) takes no write lock at all.
    if (db.queryInt("PRAGMA user_version") == CurrentVersion()) {
        return Outcome::Ready;
    }
    sql::Transaction transaction(db);
    const auto version = db.queryInt("PRAGMA user_version");
    if (version > CurrentVersion()) {
        return Outcome::Newer;
    }
    for (const Migration& step : kMigrations) {
        if (step.version > version) {
            db.exec(step.sql);
            // A pragma takes no parameters; the number is ours.
            db.exec(("PRAGMA user_version = " + std::to_string(step.version)).c_str());
        }
    }
    transaction.commit();
    return Outcome::Ready;
}

}  // namespace reg::schema
