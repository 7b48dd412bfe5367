/*
 * Writes what a game server's polls and the user's own actions bring into an SQLite file, and
 * reads it back for the window. Answered polls pass through the session tracker, which pairs the
 * listed players with session rows; the rows are then inserted, updated or closed, and the
 * minute's player count is stored. The tracker and the id of the polled server form one state that
 * changes together, so a new server, unanswered polls and the end of polling go through their own
 * methods. Bans, actions, addresses and notes are written directly. Texts are compared byte by
 * byte in Windows-1250, times are stored as whole Unix seconds, and the tables must exist before
 * the store is constructed.
 */
#include "register/RegisterStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>

#include "base/IntegerText.h"

namespace reg {

namespace {

// Subtracted from Unix seconds below, so the duration has to count in whole seconds.
constexpr std::int64_t kGoesOnWithin = kSessionGoesOnWithin.count();

constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;
// Bounds of what the reads hand the window.
constexpr int kMostCountSamples = 100'000;
// The list is sorted by name before this limit cuts it, so past 1000 servers it is the last names
// that are missing.
constexpr int kMostServers = 1000;
// Due bans come in the order of their ends: with more than 1000 due, one call gets the earliest,
// and the rest follow once those have been given another state.
constexpr int kMostDueBans = 1000;

// The names the file gives the kinds and states, for whoever reads it.
constexpr std::array<std::pair<ActionKind, const char*>, 9> kKindNames = {{
    {ActionKind::Login, "login"},
    {ActionKind::Command, "command"},
    {ActionKind::Repeated, "repeated"},
    {ActionKind::Greeting, "greeting"},
    {ActionKind::Finger, "finger"},
    {ActionKind::Kick, "kick"},
    {ActionKind::Ban, "ban"},
    {ActionKind::Unban, "unban"},
    {ActionKind::ListBan, "listban"},
}};

// The query in bansDue spells out 'active' and 'unconfirmed' itself: a name changed here must be
// changed there too, and rows already written keep the old one.
constexpr std::array<std::pair<BanState, const char*>, 4> kStateNames = {{
    {BanState::Unconfirmed, "unconfirmed"},
    {BanState::Active, "active"},
    {BanState::NeedsAttention, "needs_attention"},
    {BanState::Lifted, "lifted"},
}};

// Goes through the table from the start. A new enumerator needs an entry in its table: without one
// it is stored as empty text, which ValueOf then reads back as its `unknown`.
template <class Enum, std::size_t N>
Text NameOf(const std::array<std::pair<Enum, const char*>, N>& names, Enum value) {
    for (const auto& [each, name] : names) {
        if (each == value) {
            return name;
        }
    }
    return {};
}

// A name the program does not know (written by a newer one, or by hand)
// reads as `unknown`.
template <class Enum, std::size_t N>
Enum ValueOf(const std::array<std::pair<Enum, const char*>, N>& names, const Text& name,
             Enum unknown) {
    for (const auto& [each, eachName] : names) {
        if (name == eachName) {
            return each;
        }
    }
    return unknown;
}

// Lower case for one byte of Windows-1250. ASCII letters and the block from 0xC0 to 0xDE lie 0x20
// below their small forms: A (0x41) gives 0x61, Ć (0xC6) gives 0xE6. 0xD7 inside that block is the
// multiplication sign; moved by 0x20 it would turn into the division sign, so it is left out.
char FoldByte(unsigned char byte) {
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
        return static_cast<char>(byte + 0x20);
    }
    // Capitals below 0xC0 follow no single distance: most lie 0x10 from their small letter, but Ą
    // (0xA5 to 0xB9) is 0x14 away and Ľ (0xBC to 0xBE) only 2. Each is therefore named by itself;
    // other bytes pass unchanged.
    switch (byte) {
        case 0x8A:  // Š
        case 0x8C:  // Ś
        case 0x8D:  // Ť
        case 0x8E:  // Ž
        case 0x8F:  // Ź
            return static_cast<char>(byte + 0x10);
        case 0xA3:  // Ł
            return static_cast<char>(0xB3);
        case 0xA5:  // Ą
            return static_cast<char>(0xB9);
        case 0xAA:  // Ş
            return static_cast<char>(0xBA);
        case 0xAF:  // Ż
            return static_cast<char>(0xBF);
        case 0xBC:  // Ľ
            return static_cast<char>(0xBE);
        default:
            return static_cast<char>(byte);
    }
}

// SQLite hands the text over in UTF-8, while FoldByte works on single bytes of Windows-1250, hence
// the conversion. The text must be asked for before its length: sqlite3_value_text may convert the
// value, and sqlite3_value_bytes then gives the length of the converted form.
Text TextArgument(sqlite3_value* value) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (bytes == nullptr) {
        return {};
    }
    return cp1250::FromUtf8(
        std::string_view(bytes, static_cast<std::size_t>(sqlite3_value_bytes(value))));
}

// zorbalin_contains(haystack, needle): whether the first holds the second,
// whatever the case. Our queries use it; the file's schema does not, so
// other tools read the file without it.
void Contains(sqlite3_context* context, int, sqlite3_value** arguments) {
    // NULL on either side answers 0 rather than NULL, so conditions built on this function stay
    // plain true or false.
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL ||
        sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    // Both sides are folded on each call, so callers pass the search as the user typed it. An
    // empty needle is found in any haystack.
    const Text needle = FoldCase(TextArgument(arguments[1]));
    const Text haystack = FoldCase(TextArgument(arguments[0]));
    sqlite3_result_int(context, haystack.find(needle) != Text::npos ? 1 : 0);
}

// The columns of a ban, as ReadBan reads them.
constexpr const char* kBanColumns =
    "SELECT b.id, s.host, s.port, s.name, b.address, b.nick, b.player_number, b.reason, b.who, "
    "b.at, b.until, b.state, b.lifted_at, b.how FROM bans b JOIN servers s ON s.id = b.server_id ";

// Needs a row that step() has just delivered. The numbers are the positions in kBanColumns: a
// column added or moved there moves them here as well.
BanRecord ReadBan(const sql::Statement& row) {
    BanRecord ban;
    ban.id = row.integer(0);
    ban.server = {.host = row.text(1),
                  .port = static_cast<std::uint16_t>(row.integer(2)),
                  .name = row.text(3)};
    ban.address = row.text(4);
    ban.nick = row.text(5);
    ban.playerNumber = static_cast<int>(row.integer(6));
    ban.reason = row.text(7);
    ban.who = row.text(8);
    ban.at = FromUnixSeconds(row.integer(9));
    // NULL means a ban without an end. SQLite gives NULL as the integer 0, which would look like a
    // ban that ended in 1970, so the field is left unset instead.
    if (!row.isNull(10)) {
        ban.until = FromUnixSeconds(row.integer(10));
    }
    // A state with an unfamiliar name is shown as needing attention. Nothing is written back, so
    // the file keeps the name it had.
    ban.state = ValueOf(kStateNames, row.text(11), BanState::NeedsAttention);
    if (!row.isNull(12)) {
        ban.liftedAt = FromUnixSeconds(row.integer(12));
    }
    ban.liftedHow = row.text(13);
    return ban;
}

// The caller binds the values and sets the LIMIT; the rows keep the order of the query, and no
// rows give an empty vector.
std::vector<BanRecord> ReadBans(sql::Statement& statement) {
    std::vector<BanRecord> bans;
    while (statement.step()) {
        bans.push_back(ReadBan(statement));
    }
    return bans;
}

}  // namespace

// Rounds down also before 1970: half a second before the epoch gives -1, where a plain cast would
// give 0. Times therefore keep their order when stored.
std::int64_t ToUnixSeconds(WallTime time) {
    return std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
}

// The fraction of a second is not stored, so a time written and read back may be up to a second
// earlier: 10.9 comes back as 10.0.
WallTime FromUnixSeconds(std::int64_t seconds) {
    return WallTime(std::chrono::duration_cast<WallClock::duration>(std::chrono::seconds(seconds)));
}

// Works on a copy, one byte for one byte, so the length stays the same and positions in the folded
// text fit the original.
Text FoldCase(const Text& text) {
    Text folded = text;
    for (char& c : folded) {
        c = FoldByte(static_cast<unsigned char>(c));
    }
    return folded;
}

// Takes over the connection and prepares the statements that each poll uses, so that they are not
// compiled again every time. SQLite checks table and column names while preparing, which is why
// the schema has to be in place by now.
RegisterStore::RegisterStore(sql::Database db) : m_db(std::move(db)) {
    // The function belongs to this connection only and must be registered before a query naming it
    // is prepared. DETERMINISTIC promises SQLite the same answer for the same arguments, so
    // Contains must not come to depend on anything else. The two nulls after it are the step and
    // final callbacks, used by aggregates only.
    const int code =
        sqlite3_create_function_v2(m_db.handle(), "zorbalin_contains", 2,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   Contains, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        m_db.fail(code);
    }
    m_findServer =
        sql::Statement(m_db, "SELECT id, name FROM servers WHERE host = ?1 AND port = ?2", true);
    // Host and port identify a server; the name may change. The upsert renames the row and keeps
    // its id, so sessions, bans and counts stay attached to it. ON CONFLICT requires a unique
    // index on these two columns.
    m_upsertServer = sql::Statement(m_db,
                                    "INSERT INTO servers (host, port, name) VALUES (?1, ?2, ?3) "
                                    "ON CONFLICT (host, port) DO UPDATE SET name = excluded.name",
                                    true);
    // The latest row comes first, and answeredPoll takes just that one if several are open for the
    // same nick.
    m_findOpenSession = sql::Statement(m_db,
                                       "SELECT id FROM sessions WHERE server_id = ?1 AND nick = ?2 "
                                       "AND open = 1 AND last_seen >= ?3 ORDER BY last_seen DESC",
                                       true);
    // ?5 fills both start and last_seen: a player seen in a single poll has a session of zero
    // length.
    m_insertSession = sql::Statement(
        m_db,
        "INSERT INTO sessions (server_id, nick, player_number, team, start, last_seen, open, "
        "kills, deaths, ping) VALUES (?1, ?2, ?3, ?4, ?5, ?5, 1, ?6, ?7, ?8)",
        true);
    // Leaves start and open alone. A row that has been closed is not opened again by this update.
    m_updateSession = sql::Statement(
        m_db,
        "UPDATE sessions SET player_number = ?2, team = ?3, last_seen = ?4, kills = ?5, "
        "deaths = ?6, ping = ?7 WHERE id = ?1",
        true);
    m_endSession = sql::Statement(m_db, "UPDATE sessions SET open = 0 WHERE id = ?1", true);
    // One row for each server and minute. Polls counting 5, 8 and 3 players in the same minute
    // leave highest 8 and last 3.
    m_upsertCount = sql::Statement(
        m_db,
        "INSERT INTO player_counts (server_id, minute, highest, last) VALUES (?1, ?2, ?3, ?3) "
        "ON CONFLICT (server_id, minute) DO UPDATE SET highest = max(highest, excluded.highest), "
        "last = excluded.last",
        true);
}

// Called inside the caller's transaction, since it may write. The last server is remembered, so
// repeated polls of it skip both statements; the name is part of the comparison, so a renamed
// server goes through the upsert again.
std::int64_t RegisterStore::serverId(const RegisterServer& server) {
    if (m_knownServer && m_knownServer->host == server.host && m_knownServer->port == server.port &&
        m_knownServer->name == server.name) {
        return m_knownServer->id;
    }
    m_upsertServer.bind(1, server.host).bind(2, server.port).bind(3, server.name).run();
    // The id is read back by a query because sqlite3_last_insert_rowid does not change when the
    // upsert updates an existing row.
    const auto id = existingServerId(server);
    // The row was written a moment ago, so its absence is an internal error. The lines below use
    // *id, so fail() must not return.
    if (!id) {
        m_db.fail(SQLITE_INTERNAL);
    }
    m_knownServer =
        KnownServer{.host = server.host, .port = server.port, .name = server.name, .id = *id};
    return *id;
}

// Only looks, so asking about an unknown server adds no row for it. The name is not compared.
std::optional<std::int64_t> RegisterStore::existingServerId(const RegisterServer& server) {
    m_findServer.bind(1, server.host).bind(2, server.port);
    std::optional<std::int64_t> id;
    if (m_findServer.step()) {
        id = m_findServer.integer(0);
    }
    // The statement is kept and used again: SQLite refuses new values for one that has been
    // stepped and not reset, and an unfinished read would stay open. The id is taken first, as a
    // reset ends access to the row.
    m_findServer.reset();
    return id;
}

// Opens no transaction of its own; its callers do. An empty list writes nothing.
void RegisterStore::endTracked(const std::vector<std::int64_t>& sessions) {
    // A session's end is already its last time seen; only the flag changes.
    for (const std::int64_t session : sessions) {
        m_endSession.bind(1, session).run();
    }
}

// The whole poll is one transaction, so another program reading the file sees either all of it or
// nothing. The tracker decides which players go on, which are new and which have left; this method
// turns that into rows and tells the tracker the ids of rows it did not know.
void RegisterStore::answeredPoll(const RegisterServer& server, WallTime at,
                                 const std::vector<PlayerSlot>& listed) {
    sql::Transaction transaction(m_db);
    const std::int64_t id = serverId(server);
    const std::int64_t now = ToUnixSeconds(at);
    // True for the first poll as well, as m_polledServer is then empty. The sessions followed on
    // the previous server end before any of the new server's are adopted, so the tracker holds
    // those of one server at a time.
    if (m_polledServer != id) {
        endTracked(m_tracker.endAll());
        m_polledServer = id;
        // Sessions of this server that another window, or this program
        // before a restart, is following: this poll decides about them as
        // about its own.
        sql::Statement going(m_db,
                             "SELECT nick, id FROM sessions "
                             "WHERE server_id = ?1 AND open = 1 AND last_seen >= ?2");
        // Open sessions last seen before this limit are not adopted; a returning player gets a new
        // row, and the old one is left for closeStaleSessions.
        going.bind(1, id).bind(2, now - kGoesOnWithin);
        while (going.step()) {
            m_tracker.adopt(going.text(0), going.integer(1));
        }
    }
    const SessionTracker::Step step = m_tracker.answered(listed);
    for (const SessionTracker::Seen& seen : step.seen) {
        const PlayerSlot& slot = listed[seen.slot];
        // -1 is what gets stored when the slot's id is no number and the conversion leaves the
        // variable as it was.
        std::int32_t number = -1;
        TryTextToInt(slot.id, number);
        std::int64_t session = seen.session;
        // Zero means that the tracker has no row for this player; ids given out by SQLite start at
        // 1. The file is asked too, since another program may have opened a session for the nick
        // after the adoption above. Going on with that row avoids a second one for the same stay.
        if (session == 0) {
            m_findOpenSession.bind(1, id).bind(2, slot.nick).bind(3, now - kGoesOnWithin);
            if (m_findOpenSession.step()) {
                session = m_findOpenSession.integer(0);
            }
            m_findOpenSession.reset();
        }
        if (session == 0) {
            m_insertSession.bind(1, id)
                .bind(2, slot.nick)
                .bind(3, number)
                .bind(4, slot.team)
                .bind(5, now)
                .bind(6, slot.kills)
                .bind(7, slot.deaths)
                .bind(8, slot.ping)
                .run();
            // The id must be taken straight after the insert, before another insert on this
            // connection replaces it. The new row already holds this poll's values, so the update
            // below is skipped.
            m_tracker.started(slot.nick, sqlite3_last_insert_rowid(m_db.handle()));
            continue;
        }
        // Found in the file and not by the tracker: it learns the id now, and the next poll needs
        // no search.
        if (seen.session == 0) {
            m_tracker.started(slot.nick, session);
        }
        // Kills, deaths and ping replace the earlier values, so the row shows the last poll's
        // figures and not a sum.
        m_updateSession.bind(1, session)
            .bind(2, number)
            .bind(3, slot.team)
            .bind(4, now)
            .bind(5, slot.kills)
            .bind(6, slot.deaths)
            .bind(7, slot.ping)
            .run();
    }
    endTracked(step.ended);
    // The time is cut to the start of its minute: 125 becomes 120. An empty server is recorded as
    // 0, while an unanswered poll writes no count, so the two can be told apart.
    m_upsertCount.bind(1, id)
        .bind(2, now - now % 60)
        .bind(3, static_cast<std::int64_t>(listed.size()))
        .run();
    transaction.commit();
}

// For the server being followed, the tracker judges from the number of misses in a row which
// sessions are over. For another server everything followed ends. The lookup does not insert, so a
// server that has not answered yet gets no row here.
void RegisterStore::unansweredPoll(const RegisterServer& server, int unansweredInARow) {
    std::vector<std::int64_t> ended;
    // The first test matters: with no polled server and an unknown one asked about, both sides
    // would be empty and compare as equal.
    const bool polled = m_polledServer && existingServerId(server) == m_polledServer;
    if (polled) {
        ended = m_tracker.unanswered(unansweredInARow);
    } else {
        ended = m_tracker.endAll();
        m_polledServer.reset();
    }
    // Most misses end nothing, and then no transaction is started.
    if (!ended.empty()) {
        sql::Transaction transaction(m_db);
        endTracked(ended);
        transaction.commit();
    }
}

// Forgetting the polled server makes the next answered poll adopt sessions afresh. Those ended
// here are no longer open, so a player still on the server then gets a new session.
void RegisterStore::endSessions() {
    const std::vector<std::int64_t> ended = m_tracker.endAll();
    m_polledServer.reset();
    if (!ended.empty()) {
        sql::Transaction transaction(m_db);
        endTracked(ended);
        transaction.commit();
    }
}

// For sessions left open by a program that stopped without endSessions(). The tracker is not told,
// so `before` must lie earlier than the last poll of the sessions it follows: their later updates
// would not open the rows again.
void RegisterStore::closeStaleSessions(WallTime before) {
    sql::Statement close(m_db, "UPDATE sessions SET open = 0 WHERE open = 1 AND last_seen < ?1");
    close.bind(1, ToUnixSeconds(before)).run();
}

// One row for each nick, address and server. first_seen stays from the first insert, and max()
// keeps last_seen from moving back when an older sighting is added later.
void RegisterStore::addressesSeen(const RegisterServer& server, WallTime at,
                                  const std::vector<std::pair<Text, Text>>& nickAndAddress) {
    sql::Transaction transaction(m_db);
    const std::int64_t id = serverId(server);
    sql::Statement upsert(m_db,
                          "INSERT INTO addresses (server_id, nick, address, first_seen, last_seen) "
                          "VALUES (?1, ?2, ?3, ?4, ?4) ON CONFLICT (nick, address, server_id) "
                          "DO UPDATE SET last_seen = max(last_seen, excluded.last_seen)");
    for (const auto& [nick, address] : nickAndAddress) {
        // An empty address stored for several players would make them all aliases of each other in
        // aliases().
        if (nick.empty() || address.empty()) {
            continue;
        }
        upsert.bind(1, id).bind(2, nick).bind(3, address).bind(4, ToUnixSeconds(at)).run();
    }
    transaction.commit();
}

void RegisterStore::recordAction(const RegisterServer& server, const Action& action) {
    sql::Transaction transaction(m_db);
    const std::int64_t id = serverId(server);
    sql::Statement insert(m_db,
                          "INSERT INTO actions (at, server_id, kind, command, reply, reason) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.bind(1, ToUnixSeconds(action.at))
        .bind(2, id)
        .bind(3, NameOf(kKindNames, action.kind))
        // A login's command holds the password: it never reaches the file,
        // whatever the caller passed.
        .bind(4, action.kind == ActionKind::Login ? Text() : action.command)
        .bind(5, action.reply.substr(0, Action::kMostReplyBytes))
        .bind(6, action.reason)
        .run();
    transaction.commit();
}

// The ban is stored as active from the start. The id returned is what ban() and setBanState()
// take.
std::int64_t RegisterStore::addBan(const RegisterServer& server, const NewBan& ban) {
    sql::Transaction transaction(m_db);
    const std::int64_t id = serverId(server);
    sql::Statement insert(m_db,
                          "INSERT INTO bans (server_id, address, nick, player_number, reason, who, "
                          "at, until, state) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    insert.bind(1, id)
        .bind(2, ban.address)
        .bind(3, ban.nick)
        .bind(4, ban.playerNumber)
        .bind(5, ban.reason)
        .bind(6, ban.who)
        .bind(7, ToUnixSeconds(ban.at))
        .bind(9, NameOf(kStateNames, BanState::Active));
    // The end is worked out once, here, in seconds: a ban of 3600 seconds set at 1000 ends at
    // 4600. Without a duration the end is NULL, and bansDue passes over the ban.
    if (const auto duration = BanDuration(ban.limit)) {
        insert.bind(8, ToUnixSeconds(ban.at) + duration->count());
    } else {
        insert.bindNull(8);
    }
    insert.run();
    const std::int64_t banId = sqlite3_last_insert_rowid(m_db.handle());
    transaction.commit();
    return banId;
}

// `how` is replaced on each call, and `at` counts only for Lifted: any other state clears
// lifted_at, so a ban made active again carries no old lifting time. An id that is not in the
// table changes nothing and raises no error.
void RegisterStore::setBanState(std::int64_t banId, BanState state, WallTime at, const Text& how) {
    sql::Transaction transaction(m_db);
    sql::Statement update(m_db,
                          "UPDATE bans SET state = ?2, how = ?3, lifted_at = ?4 WHERE id = ?1");
    update.bind(1, banId).bind(2, NameOf(kStateNames, state)).bind(3, how);
    if (state == BanState::Lifted) {
        update.bind(4, ToUnixSeconds(at));
    } else {
        update.bindNull(4);
    }
    update.run();
    transaction.commit();
}

// A ban is due from the very second of its end. Lifted bans and those needing attention are left
// out, so setting either state takes a ban off this list.
std::vector<BanRecord> RegisterStore::bansDue(const RegisterServer& server, WallTime now) {
    const auto id = existingServerId(server);
    if (!id) {
        return {};
    }
    sql::Statement query(m_db, (std::string(kBanColumns) +
                                "WHERE b.server_id = ?1 AND b.state IN ('active', 'unconfirmed') "
                                "AND b.until IS NOT NULL AND b.until <= ?2 "
                                "ORDER BY b.until, b.id LIMIT ?3")
                                   .c_str());
    query.bind(1, *id).bind(2, ToUnixSeconds(now)).bind(3, kMostDueBans);
    return ReadBans(query);
}

// Newest first, with the id deciding between bans of the same second. SQLite takes a negative
// LIMIT as no limit, here and in the other methods with `most`.
std::vector<BanRecord> RegisterStore::bans(const RegisterServer& server, int most) {
    const auto id = existingServerId(server);
    if (!id) {
        return {};
    }
    sql::Statement query(
        m_db, (std::string(kBanColumns) + "WHERE b.server_id = ?1 ORDER BY b.at DESC, b.id DESC "
                                          "LIMIT ?2")
                  .c_str());
    query.bind(1, *id).bind(2, most);
    return ReadBans(query);
}

// Covers all servers; the nick is passed as it is, without FoldCase.
std::vector<BanRecord> RegisterStore::bansOfPlayer(const Text& nick, int most) {
    sql::Statement query(m_db, (std::string(kBanColumns) +
                                "WHERE b.nick = ?1 ORDER BY b.at DESC, b.id DESC LIMIT ?2")
                                   .c_str());
    query.bind(1, nick).bind(2, most);
    return ReadBans(query);
}

std::optional<BanRecord> RegisterStore::ban(std::int64_t banId) {
    sql::Statement query(m_db, (std::string(kBanColumns) + "WHERE b.id = ?1").c_str());
    query.bind(1, banId);
    if (!query.step()) {
        return std::nullopt;
    }
    return ReadBan(query);
}

// Empty text stands for no note; setNote deletes the row for an empty one, so the two agree.
Text RegisterStore::note(const Text& nick) {
    sql::Statement query(m_db, "SELECT text FROM notes WHERE nick = ?1");
    query.bind(1, nick);
    return query.step() ? query.text(0) : Text();
}

void RegisterStore::setNote(const Text& nick, const Text& note, WallTime at) {
    sql::Transaction transaction(m_db);
    if (note.empty()) {
        sql::Statement remove(m_db, "DELETE FROM notes WHERE nick = ?1");
        remove.bind(1, nick).run();
    } else {
        sql::Statement upsert(m_db,
                              "INSERT INTO notes (nick, text, updated) VALUES (?1, ?2, ?3) "
                              "ON CONFLICT (nick) DO UPDATE SET text = excluded.text, "
                              "updated = excluded.updated");
        upsert.bind(1, nick).bind(2, note).bind(3, ToUnixSeconds(at)).run();
    }
    transaction.commit();
}

// Bans and actions are kept, even where they name the player; the sessions, addresses and note go
// together or not at all.
void RegisterStore::forgetPlayer(const Text& nick) {
    {
        // The inner block ends the transaction before the checkpoint, which SQLite refuses while
        // this connection is still writing.
        sql::Transaction transaction(m_db);
        for (const char* sql :
             {"DELETE FROM sessions WHERE nick = ?1", "DELETE FROM addresses WHERE nick = ?1",
              "DELETE FROM notes WHERE nick = ?1"}) {
            sql::Statement remove(m_db, sql);
            remove.bind(1, nick).run();
        }
        transaction.commit();
    }
    // The deleted rows were overwritten in the pages (secure_delete); the
    // journal still holds the pages as they were until a checkpoint copies
    // them back, so one runs now. Another program reading the file may keep
    // it from finishing; the journal is overwritten as it is reused anyway.
    sqlite3_wal_checkpoint_v2(m_db.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

// Finds players by a part of the nick, whatever its case, or by the beginning of an address, and
// sums up their sessions on all servers. The most recently seen come first.
std::vector<PlayerSummary> RegisterStore::findPlayers(const Text& search, int most) {
    sql::Statement query(m_db, R"sql(
WITH matched (nick) AS (
    SELECT nick FROM sessions WHERE zorbalin_contains(nick, ?1)
    UNION
    SELECT nick FROM addresses
    WHERE zorbalin_contains(nick, ?1) OR substr(address, 1, length(?1)) = ?1
),
played AS (
    SELECT nick, min(start) AS first_seen, max(last_seen) AS last_seen, count(*) AS sessions,
           sum(last_seen - start) AS played, sum(CAST(kills AS INTEGER)) AS kills,
           sum(CAST(deaths AS INTEGER)) AS deaths
    FROM sessions WHERE nick IN matched GROUP BY nick
),
seen AS (
    SELECT nick, min(first_seen) AS first_seen, max(last_seen) AS last_seen
    FROM addresses WHERE nick IN matched GROUP BY nick
)
SELECT m.nick,
       coalesce((SELECT address FROM addresses a WHERE a.nick = m.nick
                 ORDER BY a.last_seen DESC LIMIT 1), ''),
       min(coalesce(p.first_seen, s.first_seen), coalesce(s.first_seen, p.first_seen)),
       max(coalesce(p.last_seen, s.last_seen), coalesce(s.last_seen, p.last_seen)) AS last,
       coalesce(p.sessions, 0), coalesce(p.played, 0), coalesce(p.kills, 0),
       coalesce(p.deaths, 0)
FROM matched m LEFT JOIN played p ON p.nick = m.nick LEFT JOIN seen s ON s.nick = m.nick
ORDER BY last DESC, m.nick
LIMIT ?2
)sql");
    query.bind(1, search).bind(2, most);
    std::vector<PlayerSummary> players;
    while (query.step()) {
        players.push_back({.nick = query.text(0),
                           .lastAddress = query.text(1),
                           .firstSeen = FromUnixSeconds(query.integer(2)),
                           .lastSeen = FromUnixSeconds(query.integer(3)),
                           .sessions = static_cast<int>(query.integer(4)),
                           .played = std::chrono::seconds(query.integer(5)),
                           .kills = query.integer(6),
                           .deaths = query.integer(7)});
    }
    return players;
}

// Other nicks seen at an address this one has used, on whatever server. Addresses are stored per
// server, so two nicks sharing one address on two servers join into four rows; the grouping makes
// them one, with the other nick's latest time there. A nick sharing two addresses is listed twice.
std::vector<Alias> RegisterStore::aliases(const Text& nick, int most) {
    sql::Statement query(m_db, R"sql(
SELECT b.nick, b.address, max(b.last_seen) AS seen
FROM addresses a JOIN addresses b ON b.address = a.address AND b.nick <> a.nick
WHERE a.nick = ?1
GROUP BY b.nick, b.address
ORDER BY seen DESC, b.nick, b.address
LIMIT ?2
)sql");
    query.bind(1, nick).bind(2, most);
    std::vector<Alias> aliases;
    while (query.step()) {
        aliases.push_back({.nick = query.text(0),
                           .address = query.text(1),
                           .lastSeen = FromUnixSeconds(query.integer(2))});
    }
    return aliases;
}

// The end given is the last time seen, so for an open session it is the latest poll and not a
// departure.
std::vector<SessionRecord> RegisterStore::sessions(const Text& nick, int most) {
    sql::Statement query(m_db, R"sql(
SELECT s.host, s.port, s.name, x.nick, x.player_number, x.team, x.start, x.last_seen, x.open,
       x.kills, x.deaths, x.ping
FROM sessions x JOIN servers s ON s.id = x.server_id
WHERE x.nick = ?1
ORDER BY x.start DESC, x.id DESC
LIMIT ?2
)sql");
    query.bind(1, nick).bind(2, most);
    std::vector<SessionRecord> sessions;
    while (query.step()) {
        sessions.push_back({.server = {.host = query.text(0),
                                       .port = static_cast<std::uint16_t>(query.integer(1)),
                                       .name = query.text(2)},
                            .nick = query.text(3),
                            .playerNumber = static_cast<int>(query.integer(4)),
                            .team = query.text(5),
                            .start = FromUnixSeconds(query.integer(6)),
                            .end = FromUnixSeconds(query.integer(7)),
                            .open = query.integer(8) != 0,
                            .kills = query.text(9),
                            .deaths = query.text(10),
                            .ping = query.text(11)});
    }
    return sessions;
}

// Returns the samples oldest first; a server not in the file gives none.
std::vector<CountSample> RegisterStore::counts(const RegisterServer& server, WallTime from,
                                               WallTime to) {
    const auto id = existingServerId(server);
    if (!id) {
        return {};
    }
    // Samples carry the start of their minute, so `from` is cut down to it: from 125, the sample
    // at 120 still covers the time asked for and is included.
    const std::int64_t first = ToUnixSeconds(from);
    sql::Statement query(m_db,
                         "SELECT minute, highest, last FROM player_counts "
                         "WHERE server_id = ?1 AND minute BETWEEN ?2 AND ?3 "
                         "ORDER BY minute DESC LIMIT ?4");
    query.bind(1, *id)
        .bind(2, first - first % 60)
        .bind(3, ToUnixSeconds(to))
        .bind(4, kMostCountSamples);
    std::vector<CountSample> samples;
    while (query.step()) {
        samples.push_back({.minute = FromUnixSeconds(query.integer(0)),
                           .highest = static_cast<int>(query.integer(1)),
                           .last = static_cast<int>(query.integer(2))});
    }
    // The query reads newest first so that the limit drops the oldest samples; 100,000 minutes are
    // about 69 days. Here they are put back in order of time.
    std::reverse(samples.begin(), samples.end());
    return samples;
}

// Averages each minute's highest count by weekday and hour in the computer's local time. The
// result has 7 rows of 24 even for an unknown server, and an hour without samples stays 0. Adding
// 6 modulo 7 moves Sunday from 0 to 6 and Monday from 1 to 0.
std::vector<std::vector<double>> RegisterStore::busiestHours(const RegisterServer& server) {
    std::vector<std::vector<double>> hours(7, std::vector<double>(24, 0.0));
    const auto id = existingServerId(server);
    if (!id) {
        return hours;
    }
    // SQLite's %w counts from Sunday; the week here starts on Monday.
    sql::Statement query(m_db, R"sql(
SELECT (CAST(strftime('%w', minute, 'unixepoch', 'localtime') AS INTEGER) + 6) % 7 AS day,
       CAST(strftime('%H', minute, 'unixepoch', 'localtime') AS INTEGER) AS hour,
       avg(highest)
FROM player_counts
WHERE server_id = ?1
GROUP BY day, hour
)sql");
    query.bind(1, *id);
    while (query.step()) {
        const auto day = query.integer(0);
        const auto hour = query.integer(1);
        // The values come from the file and serve as indexes, so those outside the table are
        // dropped.
        if (day >= 0 && day < 7 && hour >= 0 && hour < 24) {
            hours[static_cast<std::size_t>(day)][static_cast<std::size_t>(hour)] = query.real(2);
        }
    }
    return hours;
}

// An empty filter lets everything through, and both filters must match. Host and port are also
// searched as one text, so a filter can span the colon between them. A kind with an unfamiliar
// name is shown as a command.
std::vector<ActionRecord> RegisterStore::actions(const Text& serverFilter, const Text& textFilter,
                                                 int most) {
    sql::Statement query(m_db, R"sql(
SELECT a.id, s.host, s.port, s.name, a.at, a.kind, a.command, a.reply, a.reason
FROM actions a JOIN servers s ON s.id = a.server_id
WHERE (?1 = '' OR zorbalin_contains(s.name, ?1) OR zorbalin_contains(s.host || ':' || s.port, ?1))
  AND (?2 = '' OR zorbalin_contains(a.command, ?2) OR zorbalin_contains(a.reply, ?2)
       OR zorbalin_contains(a.reason, ?2))
ORDER BY a.at DESC, a.id DESC
LIMIT ?3
)sql");
    query.bind(1, serverFilter).bind(2, textFilter).bind(3, most);
    std::vector<ActionRecord> actions;
    while (query.step()) {
        actions.push_back(
            {.id = query.integer(0),
             .server = {.host = query.text(1),
                        .port = static_cast<std::uint16_t>(query.integer(2)),
                        .name = query.text(3)},
             .action = {.at = FromUnixSeconds(query.integer(4)),
                        .kind = ValueOf(kKindNames, query.text(5), ActionKind::Command),
                        .command = query.text(6),
                        .reply = query.text(7),
                        .reason = query.text(8)}});
    }
    return actions;
}

std::vector<RegisterServer> RegisterStore::servers() {
    sql::Statement query(m_db,
                         "SELECT host, port, name FROM servers ORDER BY name, host, port "
                         "LIMIT ?1");
    query.bind(1, kMostServers);
    std::vector<RegisterServer> servers;
    while (query.step()) {
        servers.push_back({.host = query.text(0),
                           .port = static_cast<std::uint16_t>(query.integer(1)),
                           .name = query.text(2)});
    }
    return servers;
}

// Counts have their own fixed age; the rest goes by retentionDays. With 30 days the limit lies
// 2,592,000 seconds before `now`, and a row exactly at it stays. Bans, notes and servers are not
// removed by age.
void RegisterStore::applyRetention(WallTime now, int retentionDays) {
    const std::int64_t kept = ToUnixSeconds(now) - std::int64_t{retentionDays} * kSecondsPerDay;
    const std::int64_t countsKept =
        ToUnixSeconds(now) - std::int64_t{RegisterSettings::kCountDays} * kSecondsPerDay;
    sql::Transaction transaction(m_db);
    // A session still open is never old: its player is on the server.
    for (const char* sql :
         {"DELETE FROM sessions WHERE start < ?1 AND last_seen < ?1 AND open = 0",
          "DELETE FROM addresses WHERE last_seen < ?1", "DELETE FROM actions WHERE at < ?1"}) {
        sql::Statement remove(m_db, sql);
        remove.bind(1, kept).run();
    }
    // The unique index behind the upsert of counts covers server and minute. Listing the servers
    // lets SQLite look up the old minutes of each through it rather than read the whole table.
    sql::Statement counts(m_db,
                          "DELETE FROM player_counts "
                          "WHERE server_id IN (SELECT id FROM servers) AND minute < ?1");
    counts.bind(1, countsKept).run();
    transaction.commit();
    // What the queries need to choose their indexes well, as the tables grow.
    m_db.exec("PRAGMA optimize");
}

}  // namespace reg
