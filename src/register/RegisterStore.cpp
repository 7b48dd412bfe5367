/*
 * Holds the SQL behind the player register: it turns polls, commands, bans, leases and notes into
 * rows and reads them back as records. PlayerRegister's calls run as lambdas given to `guarded`,
 * which hands them the RegisterStore; a write made in a Transaction has to reach commit(). The
 * store keeps what outlives a call: the prepared poll statements, the ids of servers already
 * written, and a SessionTracker for each followed server, which decides who stays or has left
 * while the SQL here records it. Searches compare text through a Windows-1250 case fold that is
 * registered with SQLite as a function.
 */
#include "register/RegisterStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>

#include "base/IntegerText.h"

namespace reg {

namespace {

// In seconds, like the file's times. An open session last seen no longer ago than this is taken up
// again by a poll; an older one is passed over and the player gets a new row.
constexpr std::int64_t kGoesOnWithin = kSessionGoesOnWithin.count();

constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;
// Bounds of what the reads hand the window.
constexpr int kMostCountSamples = 100'000;
constexpr int kMostServers = 1000;
// bansDue() takes the earliest ends first, so what this bound cuts off is the latest due. Those
// come in a later call, once the ones before them have left the active and unconfirmed states.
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

// The SQL in bansDue() spells 'active' and 'unconfirmed' itself, as addBan() spells the kind
// 'ban': a name changed here has to change there too, and rows already written keep the old one.
constexpr std::array<std::pair<BanState, const char*>, 4> kStateNames = {{
    {BanState::Unconfirmed, "unconfirmed"},
    {BanState::Active, "active"},
    {BanState::NeedsAttention, "needs_attention"},
    {BanState::Lifted, "lifted"},
}};

// A value without an entry in the table gives an empty text, and that is what would be written as
// the row's kind or state. A new enum value therefore needs its entry before it is recorded.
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

// The small letter of a Windows-1250 capital, any other byte unchanged. ASCII and the block from
// 0xC0 to 0xDE lie 0x20 below their small letters: 0x4B, K, gives 0x6B, and 0xD3, Ó, gives 0xF3.
// 0xD7 inside that block is the multiplication sign and has no case.
char FoldByte(unsigned char byte) {
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
        return static_cast<char>(byte + 0x20);
    }
    // The capitals between 0x80 and 0xBF lie at uneven distances from their small letters: 0x8C
    // gives 0x9C, 0x10 further, but 0xA5 gives 0xB9, 0x14 further, and 0xBC gives 0xBE, only 2
    // further.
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

// An SQL argument as Windows-1250 text, the form FoldCase works on. sqlite3_value_text() has to
// come before sqlite3_value_bytes(): the first may convert the value to UTF-8, and the length must
// be that of the converted bytes. A null pointer, from a NULL value or from lack of memory, gives
// an empty text.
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
    // A NULL on either side holds nothing and is held by nothing: the answer is a plain 0, not the
    // NULL that SQL's own operators would give.
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL ||
        sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const Text needle = FoldCase(TextArgument(arguments[1]));
    const Text haystack = FoldCase(TextArgument(arguments[0]));
    // An empty needle is found at position 0, so it counts as held by whatever text is not NULL.
    sqlite3_result_int(context, haystack.find(needle) != Text::npos ? 1 : 0);
}

// The file's columns, each named once (Schema.cpp makes them and
// docs/REGISTER.md describes them): the statements bind `:name` and read
// `name`.
constexpr sql::Column kId = "id";
constexpr sql::Column kServerId = "server_id";
constexpr sql::Column kHost = "host";
constexpr sql::Column kPort = "port";
constexpr sql::Column kName = "name";
constexpr sql::Column kNick = "nick";
constexpr sql::Column kPlayerNumber = "player_number";
constexpr sql::Column kTeam = "team";
constexpr sql::Column kStart = "start";
constexpr sql::Column kLastSeen = "last_seen";
constexpr sql::Column kOpen = "open";
// Kills and deaths are read back as text for a single session, but findPlayers() casts them to
// integers for its sums, where a text that does not begin with a number counts as 0.
constexpr sql::Column kKills = "kills";
constexpr sql::Column kDeaths = "deaths";
constexpr sql::Column kPing = "ping";
constexpr sql::Column kAddress = "address";
constexpr sql::Column kFirstSeen = "first_seen";
// The Unix time at which the minute began, so a multiple of 60. Together with the server it is the
// key of a count's row.
constexpr sql::Column kMinute = "minute";
constexpr sql::Column kHighest = "highest";
constexpr sql::Column kLast = "last";
constexpr sql::Column kAt = "at";
constexpr sql::Column kKind = "kind";
constexpr sql::Column kCommand = "command";
constexpr sql::Column kReply = "reply";
constexpr sql::Column kReason = "reason";
constexpr sql::Column kWho = "who";
constexpr sql::Column kFacts = "facts";
constexpr sql::Column kBanId = "ban_id";
constexpr sql::Column kUntil = "until";
constexpr sql::Column kState = "state";
constexpr sql::Column kLiftedAt = "lifted_at";
constexpr sql::Column kHow = "how";
constexpr sql::Column kCarries = "carries";
constexpr sql::Column kText = "text";
constexpr sql::Column kUpdated = "updated";
constexpr sql::Column kHolder = "holder";

// What a query names that is no column of one table: the server's name
// beside another table's columns, a player's totals, the hours of the week.
constexpr sql::Column kServerName = "server_name";
constexpr sql::Column kLastAddress = "last_address";
constexpr sql::Column kSessions = "sessions";
constexpr sql::Column kPlayed = "played";
constexpr sql::Column kDay = "day";
constexpr sql::Column kHour = "hour";
constexpr sql::Column kPlayers = "players";
constexpr sql::Column kBanUntil = "ban_until";

// What every answered poll writes of a listed player, into a new session
// and into one that goes on alike (BindPolled binds them).
const std::vector<sql::Column> kPolledColumns = {kPlayerNumber, kTeam,   kLastSeen,
                                                 kKills,        kDeaths, kPing};

// Binds exactly the names in kPolledColumns, so a column added to that list needs its bind here.
// The caller binds the rest (server, nick and start of a new row, or the id of an old one) and
// runs the statement. Writing `now` to last_seen with each poll is what keeps a session recent
// enough to be taken up again.
void BindPolled(sql::Statement& statement, const PlayerSlot& slot, std::int64_t now) {
    // Whether the parse succeeded is not looked at: -1 is what gets bound unless TryTextToInt
    // writes something else.
    std::int32_t number = -1;
    TryTextToInt(slot.id, number);
    statement.bind(kPlayerNumber, number)
        .bind(kTeam, slot.team)
        .bind(kLastSeen, now)
        .bind(kKills, slot.kills)
        .bind(kDeaths, slot.deaths)
        .bind(kPing, slot.ping);
}

// The server of a row that joins `servers s` to another table.
constexpr const char* kServerColumns = "s.host, s.port, s.name AS server_name";

// Needs a query that gives host, port and the server's name under the alias server_name, as
// kServerColumns does.
RegisterServer ReadServer(const sql::Statement& row) {
    return {.host = row.text(kHost),
            .port = static_cast<std::uint16_t>(row.integer(kPort)),
            .name = row.text(kServerName)};
}

// Keeps NULL apart from a time: a ban without an end comes back as none, where a 0 would read as
// the start of 1970.
std::optional<WallTime> OptionalTime(const sql::Statement& row, sql::Column column) {
    const auto seconds = row.optionalInteger(column);
    if (!seconds) {
        return std::nullopt;
    }
    return FromUnixSeconds(*seconds);
}

// `rest` is the WHERE, ORDER BY and LIMIT, written with the aliases b and s. Callers pass literals
// and bind the values. The server's own id is not selected, so the column `id` in the result is
// the ban's.
std::string BanQuery(const char* rest) {
    return std::string("SELECT b.*, ") + kServerColumns +
           " FROM bans b JOIN servers s ON s.id = b.server_id " + rest;
}

// A state the program does not know reads as NeedsAttention, so that such a ban passes neither for
// active nor for lifted.
BanRecord ReadBan(const sql::Statement& row) {
    return {.id = row.integer(kId),
            .server = ReadServer(row),
            .address = row.text(kAddress),
            .nick = row.text(kNick),
            .playerNumber = static_cast<int>(row.integer(kPlayerNumber)),
            .reason = row.text(kReason),
            .who = row.text(kWho),
            .at = FromUnixSeconds(row.integer(kAt)),
            .until = OptionalTime(row, kUntil),
            .state = ValueOf(kStateNames, row.text(kState), BanState::NeedsAttention),
            .liftedAt = OptionalTime(row, kLiftedAt),
            .liftedHow = row.text(kHow),
            .carriesBan = row.optionalInteger(kCarries)};
}

// The statement must be bound already. The records keep the order of its rows, and no rows give an
// empty vector.
std::vector<BanRecord> ReadBans(sql::Statement& statement) {
    std::vector<BanRecord> bans;
    while (statement.step()) {
        bans.push_back(ReadBan(statement));
    }
    return bans;
}

// `end` is the last poll that listed the player, for an open session as well, so it tells when he
// left only where `open` is false.
SessionRecord ReadSession(const sql::Statement& row) {
    return {.server = ReadServer(row),
            .nick = row.text(kNick),
            .playerNumber = static_cast<int>(row.integer(kPlayerNumber)),
            .team = row.text(kTeam),
            .start = FromUnixSeconds(row.integer(kStart)),
            .end = FromUnixSeconds(row.integer(kLastSeen)),
            .open = row.integer(kOpen) != 0,
            .kills = row.text(kKills),
            .deaths = row.text(kDeaths),
            .ping = row.text(kPing)};
}

// A letter or digit of Windows-1250 (every byte past ASCII counts): what a
// nick or an address found inside a longer word does not stand alone by.
bool IsWordByte(char c) {
    // Through unsigned char: where char is signed, a byte past ASCII is negative, and the
    // comparison with 0x80 would fail for it.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z') || byte == '_';
}

// Whether `word`, found at `at` in `text`, stands alone there: not inside a
// longer word where it begins or ends with a letter or digit ("Kowal" stays
// in "Kowalski"), nor joined to one by a dot ("10.0.0.1" stays in
// "10.0.0.12" and in "5.10.0.0.1").
bool StandsAlone(const Text& text, std::size_t at, const Text& word) {
    const std::size_t end = at + word.size();
    const auto wordAt = [&](std::size_t i) { return i < text.size() && IsWordByte(text[i]); };
    const bool joinedBefore =
        at > 0 && (wordAt(at - 1) || (text[at - 1] == '.' && at > 1 && wordAt(at - 2)));
    // A dot joins only with a letter or digit behind it. An address that ends a sentence,
    // "10.0.0.1.", therefore stands alone, while in "10.0.0.1.5" it does not.
    const bool joinedAfter =
        wordAt(end) || (end < text.size() && text[end] == '.' && wordAt(end + 1));
    // On a side where the word itself has no letter or digit, as a nick in brackets has none, the
    // neighbour does not matter. The word must not be empty, as front() and back() need a byte;
    // Blanked() skips empty ones before it asks.
    return !(IsWordByte(word.front()) && joinedBefore) && !(IsWordByte(word.back()) && joinedAfter);
}

// What a forgotten word becomes in the journal.
constexpr const char* kForgotten = "***";

// A copy of the text with the words that stand alone replaced. `changed` is set when something was
// replaced and never cleared here, so the caller can pass one flag through several texts and ask
// once at the end.
Text Blanked(const Text& text, const std::vector<Text>& words, bool& changed) {
    Text out = text;
    for (const Text& word : words) {
        if (word.empty()) {
            continue;
        }
        for (std::size_t at = out.find(word); at != Text::npos; at = out.find(word, at)) {
            if (StandsAlone(out, at, word)) {
                out.replace(at, word.size(), kForgotten);
                // Goes on behind the stars just written. A nick made of stars would otherwise be
                // found in its own replacement, and the loop would not end.
                at += std::char_traits<char>::length(kForgotten);
                changed = true;
            } else {
                // One byte further, not a whole word, since a match that stands alone may begin
                // inside one that does not. With the word "a a" in "xa a a", the match at 1 is
                // joined to the x, and the one at 3 stands alone.
                ++at;
            }
        }
    }
    return out;
}

// The journal's rows that name one of `words` (a forgotten nick and his
// addresses: the address lookup's replies, the greetings, what was typed)
// keep what was sent, with those words blanked.
void BlankInJournal(sql::Database& db, const std::vector<Text>& words) {
    // instr() compares exactly, case included, as the search in Blanked() does, but it also finds
    // words inside longer ones. The query therefore gives candidates, and Blanked() decides which
    // of them change.
    sql::Statement find(db,
                        "SELECT id, command, reply, reason, facts FROM actions "
                        "WHERE instr(command, :word) OR instr(reply, :word) "
                        "OR instr(reason, :word) OR instr(facts, :word)");
    sql::Statement update(
        db, sql::UpdateSql("actions", {kCommand, kReply, kReason, kFacts}, "id = :id").c_str());
    // The rows already dealt with. A row's first visit blanks the whole list of words in it, so a
    // later word that finds the same row has nothing to add.
    std::vector<std::int64_t> seen;
    for (const Text& word : words) {
        if (word.empty()) {
            continue;
        }
        find.bind("word", word);
        // Collected to the end before the updates run: if a table is changed while a SELECT steps
        // through it, SQLite leaves open whether the changed rows turn up in it.
        std::vector<std::pair<std::int64_t, Action>> named;
        while (find.step()) {
            named.emplace_back(find.integer(kId), Action{.command = find.text(kCommand),
                                                         .reply = find.text(kReply),
                                                         .reason = find.text(kReason),
                                                         .facts = find.text(kFacts)});
        }
        // SQLite refuses new bindings on a statement that was stepped and not reset, and the next
        // word is bound to this one.
        find.reset();
        for (const auto& [id, action] : named) {
            if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
                continue;
            }
            seen.push_back(id);
            bool changed = false;
            const Text command = Blanked(action.command, words, changed);
            const Text reply = Blanked(action.reply, words, changed);
            const Text reason = Blanked(action.reason, words, changed);
            const Text facts = Blanked(action.facts, words, changed);
            // A row that holds the words only inside longer ones stays as it was and is not
            // written.
            if (changed) {
                update.bind(kId, id)
                    .bind(kCommand, command)
                    .bind(kReply, reply)
                    .bind(kReason, reason)
                    .bind(kFacts, facts)
                    .run();
            }
        }
    }
}

}  // namespace

// Rounds down, not towards zero, so times before 1970 go the same way as later ones: 12.9 gives 12
// and -0.5 gives -1.
std::int64_t ToUnixSeconds(WallTime time) {
    return std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
}

// The fraction dropped by ToUnixSeconds() does not come back: a time written and read again may be
// up to a second earlier than it was.
WallTime FromUnixSeconds(std::int64_t seconds) {
    return WallTime(std::chrono::duration_cast<WallClock::duration>(std::chrono::seconds(seconds)));
}

// The same text recordAction() writes into a row's kind, which is what lets actions() compare the
// kinds asked for with the file's.
Text StableName(ActionKind kind) {
    return NameOf(kKindNames, kind);
}

// RuleOfWho() takes this apart again by the same prefix. An empty rule name gives the bare prefix,
// which RuleOfWho() does not accept as a rule.
Text RuleWho(const Text& rule) {
    return Text(kRuleWhoPrefix) + rule;
}

std::optional<Text> RuleOfWho(const Text& who) {
    const Text prefix(kRuleWhoPrefix);
    // The bare prefix with no name behind it is turned away here as well, hence `<=`. A rule's
    // name is never returned empty.
    if (who.size() <= prefix.size() || who.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    return who.substr(prefix.size());
}

// One byte folds to one byte, so the length stays the same and a position found in the folded text
// is also the position in the original.
Text FoldCase(const Text& text) {
    Text folded = text;
    for (char& c : folded) {
        c = FoldByte(static_cast<unsigned char>(c));
    }
    return folded;
}

// Takes over the connection and prepares the poll's statements on it. The tables must exist by
// then, since SQLite checks a statement's tables and columns when it is prepared.
RegisterStore::RegisterStore(sql::Database db) : m_db(std::move(db)) {
    // A function belongs to the connection, not to the file, so it is registered for each store
    // opened. The 2 is the number of arguments: SQLite refuses a query that passes another number,
    // so Contains() may read both without counting them.
    const int code =
        sqlite3_create_function_v2(m_db.handle(), "zorbalin_contains", 2,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   Contains, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        m_db.fail(code);
    }
    // Server, nick and start are written once, with the new row; the polled columns behind them
    // are what updateSession writes again. `open` is not bound, so a new row gets the column's
    // default, and findOpenSession later looks for rows where it is 1.
    std::vector<sql::Column> inserted = {kServerId, kNick, kStart};
    inserted.insert(inserted.end(), kPolledColumns.begin(), kPolledColumns.end());
    const auto prepared = [this](const std::string& sql) {
        return sql::Statement(m_db, sql.c_str(), true);
    };
    // findOpenSession takes the most recently seen row if a nick has several open ones on the
    // server. upsertCount keeps the larger `highest` but overwrites `last`: polls that list 12, 15
    // and 9 players in the same minute leave highest 15 and last 9.
    poll = {
        .findServer = prepared("SELECT id, name FROM servers WHERE host = :host AND port = :port"),
        .upsertServer = prepared(sql::InsertSql("servers", {kHost, kPort, kName}) +
                                 " ON CONFLICT (host, port) DO UPDATE SET name = excluded.name"),
        .findOpenSession =
            prepared("SELECT id FROM sessions WHERE server_id = :server_id AND nick = :nick "
                     "AND open = 1 AND last_seen >= :since ORDER BY last_seen DESC"),
        .insertSession = prepared(sql::InsertSql("sessions", inserted)),
        .updateSession = prepared(sql::UpdateSql("sessions", kPolledColumns, "id = :id")),
        .endSession = prepared("UPDATE sessions SET open = 0 WHERE id = :id"),
        .upsertCount =
            prepared(sql::InsertSql("player_counts", {kServerId, kMinute, kHighest, kLast}) +
                     " ON CONFLICT (server_id, minute) DO UPDATE SET "
                     "highest = max(highest, excluded.highest), last = excluded.last"),
    };
}

// The server's id, with its row written first if it is new or has another name now. As it may
// write, its callers open their transaction before they call it; a call that must not add a server
// uses existingServerId().
std::int64_t RegisterStore::serverId(const RegisterServer& server) {
    const auto known = m_knownServers.find({server.host, server.port});
    // Host and port are the key, yet the name is compared too: a server that was renamed goes on
    // to the upsert, which stores the new name under the same id.
    if (known != m_knownServers.end() && known->second.name == server.name) {
        return known->second.id;
    }
    poll.upsertServer.bind(kHost, server.host)
        .bind(kPort, server.port)
        .bind(kName, server.name)
        .run();
    // Dropped first, because existingServerId() would otherwise answer from this map and not from
    // the row just written.
    m_knownServers.erase({server.host, server.port});
    const auto id = existingServerId(server);
    // The upsert has just written or updated this row, so not finding it is an internal error and
    // not a case for the caller.
    if (!id) {
        m_db.fail(SQLITE_INTERNAL);
    }
    // Should the transaction that wrote the row fail, the store is closed
    // with what it knew.
    m_knownServers[{server.host, server.port}] = {.name = server.name, .id = *id};
    return *id;
}

// Looks a server up without creating it, so that a question about an unknown one leaves no row
// behind. The name is not compared. An id found in the file is not put into m_knownServers either:
// serverId() does that, once it has written the name as well.
std::optional<std::int64_t> RegisterStore::existingServerId(const RegisterServer& server) {
    if (const auto known = m_knownServers.find({server.host, server.port});
        known != m_knownServers.end()) {
        return known->second.id;
    }
    sql::Statement& find = poll.findServer;
    find.bind(kHost, server.host).bind(kPort, server.port);
    std::optional<std::int64_t> id;
    if (find.step()) {
        id = find.integer(kId);
    }
    // The statement is kept for the next call. Left unreset, it would hold its read lock on the
    // file and refuse the next bindings.
    find.reset();
    return id;
}

// Opens no transaction of its own: its callers do, so that the sessions of one call end together.
void RegisterStore::endTracked(const std::vector<std::int64_t>& sessions) {
    // A session's end is already its last time seen; only the flag changes.
    for (const std::int64_t session : sessions) {
        poll.endSession.bind(kId, session).run();
    }
}

// Ends the sessions followed by this store, and not those another program has open in the file.
// With the trackers cleared, the next answered poll of a server counts as its first again and
// adopts the sessions still open and recent. When nothing was followed, nothing is written.
void RegisterStore::endSessions() {
    std::vector<std::int64_t> ended;
    for (auto& [server, tracker] : trackers) {
        const std::vector<std::int64_t> its = tracker.endAll();
        ended.insert(ended.end(), its.begin(), its.end());
    }
    trackers.clear();
    if (!ended.empty()) {
        sql::Transaction transaction(m_db);
        endTracked(ended);
        transaction.commit();
    }
}

// Counted from the trackers in memory, so a row that is open in the file but not followed here is
// not included.
std::size_t RegisterStore::openSessions() const {
    std::size_t open = 0;
    for (const auto& [server, tracker] : trackers) {
        open += tracker.openSessions();
    }
    return open;
}

// Ends sessions whoever wrote them, going by the file alone and not by the trackers. A session
// last seen exactly at `before` stays open. As last_seen is not touched, the length of an ended
// session stays what the last poll made it.
void RegisterStore::closeStaleSessions(WallTime before) {
    sql::Statement close(m_db,
                         "UPDATE sessions SET open = 0 WHERE open = 1 AND last_seen < :before");
    close.bind("before", ToUnixSeconds(before)).run();
}

// --- PlayerRegister's calls, each its SQL inside `guarded`.

void PlayerRegister::answeredPoll(const RegisterServer& server, WallTime at,
                                  const std::vector<PlayerSlot>& listed) {
    // What one poll changes, the sessions that started, went on or ended and the minute's count,
    // is committed together: another program reading the file sees the poll whole or not at all.
    guarded(at, [&](RegisterStore& store) {
        sql::Transaction transaction(store.db());
        const std::int64_t id = store.serverId(server);
        const std::int64_t now = ToUnixSeconds(at);
        RegisterStore::PollStatements& poll = store.poll;
        // `first` is true when no tracker for this server existed, either since the store was
        // opened or since endSessions() cleared them.
        const auto [followed, first] = store.trackers.try_emplace(id);
        SessionTracker& tracker = followed->second;
        if (first) {
            // Sessions of this server that another window, or this program
            // before a restart, is following: this poll decides about them
            // as about its own.
            sql::Statement going(
                store.db(),
                "SELECT nick, id FROM sessions "
                "WHERE server_id = :server_id AND open = 1 AND last_seen >= :since");
            going.bind(kServerId, id).bind("since", now - kGoesOnWithin);
            while (going.step()) {
                tracker.adopt(going.text(kNick), going.integer(kId));
            }
        }
        // The tracker compares the list with what it remembers and writes nothing itself. Its
        // `seen` entries point into `listed` by index and carry a session id, or 0 where the
        // tracker knows none; `ended` holds the sessions to close.
        const SessionTracker::Step step = tracker.answered(listed);
        for (const SessionTracker::Seen& seen : step.seen) {
            const PlayerSlot& slot = listed[seen.slot];
            std::int64_t session = seen.session;
            // Unknown to the tracker does not mean new: another program may have started a session
            // for this nick since the tracker adopted the open ones. A recent open row is taken
            // up, so the player does not get a second one.
            if (session == 0) {
                poll.findOpenSession.bind(kServerId, id)
                    .bind(kNick, slot.nick)
                    .bind("since", now - kGoesOnWithin);
                if (poll.findOpenSession.step()) {
                    session = poll.findOpenSession.integer(kId);
                }
                poll.findOpenSession.reset();
            }
            // Neither the tracker nor the file has a session for him. start and last_seen are both
            // `now`, so a player listed by a single poll has a session of zero seconds.
            if (session == 0) {
                poll.insertSession.bind(kServerId, id).bind(kNick, slot.nick).bind(kStart, now);
                BindPolled(poll.insertSession, slot, now);
                poll.insertSession.run();
                // The id is that of the connection's latest insert, so it is read before another
                // insert can replace it.
                tracker.started(slot.nick, store.db().lastInsertId());
                continue;
            }
            // The row was found in the file, so the tracker has to be told its id, just as it is
            // for a new row.
            if (seen.session == 0) {
                tracker.started(slot.nick, session);
            }
            poll.updateSession.bind(kId, session);
            BindPolled(poll.updateSession, slot, now);
            poll.updateSession.run();
        }
        store.endTracked(step.ended);
        // The minute is the time rounded down to a multiple of 60: 125 gives 125 - 5 = 120. An
        // empty list is written too, with 0, as the server did answer; an unanswered poll writes
        // no count at all.
        poll.upsertCount.bind(kServerId, id)
            .bind(kMinute, now - now % 60)
            .bind(kHighest, static_cast<std::int64_t>(listed.size()))
            .bind(kLast, static_cast<std::int64_t>(listed.size()))
            .run();
        transaction.commit();
    });
}

void PlayerRegister::unansweredPoll(const RegisterServer& server, WallTime at,
                                    int unansweredInARow) {
    guarded(at, [&](RegisterStore& store) {
        const auto id = store.existingServerId(server);
        // A server the file does not know and one without a tracker come to the same here: there
        // is nothing to end.
        const auto followed = id ? store.trackers.find(*id) : store.trackers.end();
        if (followed == store.trackers.end()) {
            return;  // none of its sessions followed here
        }
        // The tracker judges by the number of polls missed in a row which sessions are over. While
        // it returns none, no transaction is opened. The sessions it does end keep the last_seen
        // of the last poll that listed them, so the silence does not lengthen them.
        const std::vector<std::int64_t> ended = followed->second.unanswered(unansweredInARow);
        if (!ended.empty()) {
            sql::Transaction transaction(store.db());
            store.endTracked(ended);
            transaction.commit();
        }
    });
}

void PlayerRegister::endSessions(WallTime at) {
    guarded(at, [](RegisterStore& store) {
        store.endSessions();
        // The window closes or follows another server: a copy of the file
        // alone is whole from here on.
        store.db().checkpoint();
    });
}

void PlayerRegister::addressesSeen(const RegisterServer& server, WallTime at,
                                   const std::vector<std::pair<Text, Text>>& nickAndAddress) {
    guarded(at, [&](RegisterStore& store) {
        sql::Transaction transaction(store.db());
        const std::int64_t id = store.serverId(server);
        // A nick, an address and a server make one row. first_seen is set by the insert alone; a
        // later sighting moves last_seen, and only forwards, so reports that arrive out of order
        // do no harm.
        sql::Statement upsert(
            store.db(),
            (sql::InsertSql("addresses", {kServerId, kNick, kAddress, kFirstSeen, kLastSeen}) +
             " ON CONFLICT (nick, address, server_id) "
             "DO UPDATE SET last_seen = max(last_seen, excluded.last_seen)")
                .c_str());
        for (const auto& [nick, address] : nickAndAddress) {
            if (nick.empty() || address.empty()) {
                // A pair with one half missing ties no nick to an address, so it is left out and
                // the others are still written.
                continue;
            }
            upsert.bind(kServerId, id)
                .bind(kNick, nick)
                .bind(kAddress, address)
                .bind(kFirstSeen, ToUnixSeconds(at))
                .bind(kLastSeen, ToUnixSeconds(at))
                .run();
        }
        transaction.commit();
    });
}

void PlayerRegister::recordAction(const RegisterServer& server, const Action& action) {
    guarded(action.at, [&](RegisterStore& store) {
        sql::Transaction transaction(store.db());
        const std::int64_t id = store.serverId(server);
        sql::Statement insert(
            store.db(), sql::InsertSql("actions", {kAt, kServerId, kKind, kCommand, kReply, kReason,
                                                   kWho, kFacts})
                            .c_str());
        // Reply and facts are cut to their limits, in bytes; in Windows-1250 a character is one
        // byte, so the cut splits none. ban_id is not set here: for a ban command, addBan() fills
        // it in afterwards.
        insert.bind(kAt, ToUnixSeconds(action.at))
            .bind(kServerId, id)
            .bind(kKind, NameOf(kKindNames, action.kind))
            // A login's command holds the password: it never reaches the
            // file, whatever the caller passed.
            .bind(kCommand, action.kind == ActionKind::Login ? Text() : action.command)
            .bind(kReply, action.reply.substr(0, Action::kMostReplyBytes))
            .bind(kReason, action.reason)
            .bind(kWho, action.who.empty() ? who() : action.who)
            .bind(kFacts, action.facts.substr(0, Action::kMostFactsBytes))
            .run();
        transaction.commit();
    });
}

std::int64_t PlayerRegister::addBan(const RegisterServer& server, const NewBan& ban) {
    return guarded(ban.at, [&](RegisterStore& store) {
        sql::Transaction transaction(store.db());
        const std::int64_t id = store.serverId(server);
        sql::Statement insert(
            store.db(), sql::InsertSql("bans", {kServerId, kAddress, kNick, kPlayerNumber, kReason,
                                                kWho, kAt, kUntil, kState, kCarries})
                            .c_str());
        // An end given outright wins over the limit. Otherwise the limit's duration is added to
        // the ban's time: a ban at 1000 with a duration of 3600 ends at 4600. If BanDuration()
        // gives none, the column stays NULL and bansDue() does not return the ban.
        std::optional<std::int64_t> until;
        if (ban.until) {
            until = ToUnixSeconds(*ban.until);
        } else if (const auto duration = BanDuration(ban.limit)) {
            until = ToUnixSeconds(ban.at) + duration->count();
        }
        insert.bind(kServerId, id)
            .bind(kAddress, ban.address)
            .bind(kNick, ban.nick)
            .bind(kPlayerNumber, ban.playerNumber)
            .bind(kReason, ban.reason)
            .bind(kWho, ban.who.empty() ? who() : ban.who)
            .bind(kAt, ToUnixSeconds(ban.at))
            .bind(kUntil, until)
            .bind(kState, NameOf(kStateNames, BanState::Active))
            .bind(kCarries, ban.carriesBan)
            .run();
        // serverId() may insert a row of its own, but it ran before this insert, so the latest row
        // id is the ban's.
        const std::int64_t banId = store.db().lastInsertId();
        // The journal's row of the command that made it is written first
        // (the ban is recorded once the server's listing was read): the
        // newest ban command of the server that has no ban yet, sent in
        // the minute before.
        sql::Statement link(store.db(), R"sql(
UPDATE actions SET ban_id = :ban_id
WHERE id = (SELECT id FROM actions
            WHERE server_id = :server_id AND kind = 'ban' AND ban_id IS NULL
              AND at BETWEEN :at - 60 AND :at
            ORDER BY at DESC, id DESC LIMIT 1)
)sql");
        // For a ban at 1000 the command must have been sent between 940 and 1000, both included.
        // If there is none, the update changes nothing and the ban stands without a row of the
        // journal pointing to it.
        link.bind(kBanId, banId).bind(kServerId, id).bind(kAt, ToUnixSeconds(ban.at)).run();
        transaction.commit();
        return banId;
    });
}

void PlayerRegister::setBanState(std::int64_t banId, BanState state, WallTime at, const Text& how) {
    guarded(at, [&](RegisterStore& store) {
        sql::Transaction transaction(store.db());
        sql::Statement update(
            store.db(), sql::UpdateSql("bans", {kState, kHow, kLiftedAt}, "id = :id").c_str());
        // how and lifted_at are overwritten with each change of state. A state other than Lifted
        // sets lifted_at to NULL, so a ban that becomes active again loses the time it was lifted.
        // An id that has no row changes nothing and is no error.
        update.bind(kId, banId)
            .bind(kState, NameOf(kStateNames, state))
            .bind(kHow, how)
            .bind(kLiftedAt,
                  state == BanState::Lifted ? std::optional(ToUnixSeconds(at)) : std::nullopt)
            .run();
        transaction.commit();
    });
}

std::vector<BanRecord> PlayerRegister::bansDue(const RegisterServer& server, WallTime now) {
    return guarded(now, [&](RegisterStore& store) -> std::vector<BanRecord> {
        const auto id = store.existingServerId(server);
        if (!id) {
            return {};
        }
        // A ban is due from the very second it ends. Lifted bans and those that need attention are
        // left out, so setting one of these states is what takes a ban off this list; until then
        // each call returns it again.
        sql::Statement query(store.db(), BanQuery("WHERE b.server_id = :server_id "
                                                  "AND b.state IN ('active', 'unconfirmed') "
                                                  "AND b.until IS NOT NULL AND b.until <= :now "
                                                  "ORDER BY b.until, b.id LIMIT :most")
                                             .c_str());
        query.bind(kServerId, *id).bind("now", ToUnixSeconds(now)).bind("most", kMostDueBans);
        return ReadBans(query);
    });
}

// The newest come first, so `most` cuts off the oldest. To SQLite a negative LIMIT means no limit,
// here and in the other reads that take `most`.
std::vector<BanRecord> PlayerRegister::bans(const RegisterServer& server, int most) {
    return guarded(std::nullopt, [&](RegisterStore& store) -> std::vector<BanRecord> {
        const auto id = store.existingServerId(server);
        if (!id) {
            return {};
        }
        sql::Statement query(
            store.db(),
            BanQuery("WHERE b.server_id = :server_id ORDER BY b.at DESC, b.id DESC LIMIT :most")
                .c_str());
        query.bind(kServerId, *id).bind("most", most);
        return ReadBans(query);
    });
}

// Covers the nick's bans on whatever server; each record names its own.
std::vector<BanRecord> PlayerRegister::bansOfPlayer(const Text& nick, int most) {
    return guarded(std::nullopt, [&](RegisterStore& store) {
        sql::Statement query(
            store.db(),
            BanQuery("WHERE b.nick = :nick ORDER BY b.at DESC, b.id DESC LIMIT :most").c_str());
        query.bind(kNick, nick).bind("most", most);
        return ReadBans(query);
    });
}

std::optional<BanRecord> PlayerRegister::ban(std::int64_t banId) {
    return guarded(std::nullopt, [&](RegisterStore& store) -> std::optional<BanRecord> {
        sql::Statement query(store.db(), BanQuery("WHERE b.id = :id").c_str());
        query.bind(kId, banId);
        if (!query.step()) {
            return std::nullopt;
        }
        return ReadBan(query);
    });
}

// Asks for the lease on the server's bans, or renews it, and tells whether `holder` has it
// afterwards. A holder that means to keep it has to ask again before the term is over, as from
// that second on another may take it.
bool PlayerRegister::holdBanLease(const RegisterServer& server, const Text& holder, WallTime now,
                                  std::chrono::seconds term) {
    // The lease tells its holders apart by this text alone: two programs that both passed an empty
    // one would each count as the holder.
    if (holder.empty()) {
        return false;
    }
    return guarded(now, [&](RegisterStore& store) {
        const std::int64_t at = ToUnixSeconds(now);
        const std::int64_t longest = kLongestBanLease.count();
        // BEGIN IMMEDIATE: the lease is read and written under the write
        // lock, so another program asking at once waits for the answer.
        sql::Transaction transaction(store.db());
        const std::int64_t id = store.serverId(server);
        // The WHERE decides who may overwrite an existing lease: its holder, to renew it; anyone
        // once it has run out; and anyone when it ends later than the longest lease allows, as
        // after the clock was set back. If longest were 300 and now 1000, another's lease until
        // 1200 would stand, while one until 1000 or 1400 would give way. A refused upsert leaves
        // the row alone and raises no error.
        sql::Statement take(
            store.db(),
            (sql::InsertSql("ban_leases", {kServerId, kHolder, kUntil}) +
             " ON CONFLICT (server_id) DO UPDATE SET holder = excluded.holder, "
             "until = excluded.until "
             "WHERE holder = excluded.holder OR until <= :now OR until > :now + :longest")
                .c_str());
        // The term is held between 1 second and the longest. With 0 or less the lease would be
        // over as it is written, and with more than the longest the rule above would let anyone
        // take it at once.
        take.bind(kServerId, id)
            .bind(kHolder, holder)
            .bind(kUntil, at + std::clamp<std::int64_t>(term.count(), 1, longest))
            .bind("now", at)
            .bind("longest", longest)
            .run();
        // The upsert does not say whether its WHERE let it through, so the row is read back: it
        // names the asker if the lease was taken or renewed, and someone else if it was refused.
        sql::Statement held(store.db(),
                            "SELECT holder FROM ban_leases WHERE server_id = :server_id");
        held.bind(kServerId, id);
        const bool holds = held.step() && held.text(kHolder) == holder;
        // A SELECT left open would keep its read lock on the file past the commit.
        held.reset();
        transaction.commit();
        return holds;
    });
}

// Deletes the row only if it still names this holder. A program whose lease ran out and went to
// another cannot end the new one by releasing late.
void PlayerRegister::releaseBanLease(const RegisterServer& server, const Text& holder) {
    guarded(std::nullopt, [&](RegisterStore& store) {
        const auto id = store.existingServerId(server);
        if (!id) {
            return;
        }
        sql::Statement release(
            store.db(), "DELETE FROM ban_leases WHERE server_id = :server_id AND holder = :holder");
        release.bind(kServerId, *id).bind(kHolder, holder).run();
    });
}

// No row gives an empty text. This matches setNote(), which deletes the row of a note set to
// empty.
Text PlayerRegister::note(const Text& nick) {
    return guarded(std::nullopt, [&](RegisterStore& store) {
        sql::Statement query(store.db(), "SELECT text FROM notes WHERE nick = :nick");
        query.bind(kNick, nick);
        return query.step() ? query.text(kText) : Text();
    });
}

void PlayerRegister::setNote(const Text& nick, const Text& note, WallTime at) {
    guarded(at, [&](RegisterStore& store) {
        sql::Transaction transaction(store.db());
        // An empty note is stored as no row at all, so the table holds nicks that have something
        // written about them.
        if (note.empty()) {
            sql::Statement remove(store.db(), "DELETE FROM notes WHERE nick = :nick");
            remove.bind(kNick, nick).run();
        } else {
            sql::Statement upsert(store.db(),
                                  (sql::InsertSql("notes", {kNick, kText, kUpdated}) +
                                   " ON CONFLICT (nick) DO UPDATE SET text = excluded.text, "
                                   "updated = excluded.updated")
                                      .c_str());
            upsert.bind(kNick, nick).bind(kText, note).bind(kUpdated, ToUnixSeconds(at)).run();
        }
        transaction.commit();
    });
}

namespace {

// Marks or unmarks one row of an exempt table (`key` its primary key).
void SetMark(RegisterStore& store, const char* table, sql::Column key, const Text& value,
             bool marked, WallTime at) {
    // A row for the empty nick would make isExempt() answer yes for a player whose nick is empty.
    if (value.empty()) {
        return;
    }
    // SQL cannot bind the name of a table or column, so these are joined into the statement. They
    // come from constants in this file; the value, which comes from outside, is bound.
    const std::string name(key.name);
    sql::Transaction transaction(store.db());
    if (marked) {
        // Marking again what is marked already is no error: it renews the time of the mark.
        sql::Statement mark(store.db(), (sql::InsertSql(table, {key, kUpdated}) + " ON CONFLICT (" +
                                         name + ") DO UPDATE SET updated = excluded.updated")
                                            .c_str());
        mark.bind(key, value).bind(kUpdated, ToUnixSeconds(at)).run();
    } else {
        sql::Statement unmark(
            store.db(),
            (std::string("DELETE FROM ") + table + " WHERE " + name + " = :" + name).c_str());
        unmark.bind(key, value).run();
    }
    transaction.commit();
}

// Sorted by the marked text itself, so `most` cuts off the end of that order, not the oldest
// marks.
std::vector<Text> Marked(RegisterStore& store, const char* table, sql::Column key, int most) {
    const std::string name(key.name);
    sql::Statement query(
        store.db(),
        ("SELECT " + name + " FROM " + table + " ORDER BY " + name + " LIMIT :most").c_str());
    query.bind("most", most);
    std::vector<Text> marked;
    while (query.step()) {
        marked.push_back(query.text(key));
    }
    return marked;
}

}  // namespace

// Either mark is enough. An address that is not known is passed empty and then not looked up, so
// the nick alone decides. The SELECT gives one row whether or not a mark exists.
bool PlayerRegister::isExempt(const Text& nick, const Text& address) {
    return guarded(std::nullopt, [&](RegisterStore& store) {
        sql::Statement query(store.db(),
                             "SELECT EXISTS (SELECT 1 FROM exempt_nicks WHERE nick = :nick) "
                             "OR (:address <> '' AND EXISTS (SELECT 1 FROM exempt_addresses "
                             "WHERE address = :address)) AS exempt");
        query.bind(kNick, nick).bind(kAddress, address);
        return query.step() && query.integer("exempt") != 0;
    });
}

void PlayerRegister::setNickExempt(const Text& nick, bool exempt, WallTime at) {
    guarded(at,
            [&](RegisterStore& store) { SetMark(store, "exempt_nicks", kNick, nick, exempt, at); });
}

void PlayerRegister::setAddressExempt(const Text& address, bool exempt, WallTime at) {
    guarded(at, [&](RegisterStore& store) {
        SetMark(store, "exempt_addresses", kAddress, address, exempt, at);
    });
}

std::vector<Text> PlayerRegister::exemptNicks(int most) {
    return guarded(std::nullopt, [&](RegisterStore& store) {
        return Marked(store, "exempt_nicks", kNick, most);
    });
}

std::vector<Text> PlayerRegister::exemptAddresses(int most) {
    return guarded(std::nullopt, [&](RegisterStore& store) {
        return Marked(store, "exempt_addresses", kAddress, most);
    });
}

// Removes a player's rows and his name and addresses from the journal. The order matters: the
// addresses are collected before their rows are deleted, and the marks on addresses are checked
// after that, so what NOT EXISTS still finds are the rows of other nicks.
void PlayerRegister::forgetPlayer(const Text& nick) {
    guarded(std::nullopt, [&](RegisterStore& store) {
        {
            // The block ends the transaction and finalizes its statements before the checkpoint
            // below, which SQLite refuses while the connection has a write transaction open.
            sql::Transaction transaction(store.db());
            // The nick comes first and his addresses follow. The loop over the address marks
            // relies on this and begins at 1.
            std::vector<Text> words = {nick};
            sql::Statement addresses(store.db(),
                                     "SELECT DISTINCT address FROM addresses WHERE nick = :nick");
            addresses.bind(kNick, nick);
            while (addresses.step()) {
                words.push_back(addresses.text(kAddress));
            }
            BlankInJournal(store.db(), words);
            for (const char* sql : {"DELETE FROM sessions WHERE nick = :nick",
                                    "DELETE FROM addresses WHERE nick = :nick",
                                    "DELETE FROM notes WHERE nick = :nick",
                                    "DELETE FROM exempt_nicks WHERE nick = :nick"}) {
                sql::Statement remove(store.db(), sql);
                remove.bind(kNick, nick).run();
            }
            // An address marked for him alone names him still; one another
            // nick was seen from stays marked for that one.
            sql::Statement unmark(
                store.db(),
                "DELETE FROM exempt_addresses WHERE address = :address "
                "AND NOT EXISTS (SELECT 1 FROM addresses WHERE address = :address)");
            for (std::size_t i = 1; i < words.size(); ++i) {
                unmark.bind(kAddress, words[i]).run();
            }
            transaction.commit();
        }
        // The deleted rows were overwritten in the pages (secure_delete);
        // the journal still holds the pages as they were until a checkpoint
        // copies them back, so one runs now. Another program reading the
        // file may keep it from finishing; the journal is overwritten as it
        // is reused anyway.
        store.db().checkpoint();
    });
}

std::vector<PlayerSummary> PlayerRegister::findPlayers(const Text& search, int most) {
    return guarded(std::nullopt, [&](RegisterStore& store) {
        // `matched` gathers nicks from both tables, by a part of the nick or the beginning of an
        // address. A nick may be in only one of them, hence the LEFT JOINs. SQLite's min() and
        // max() of two values are NULL if either is, so each side falls back on the other: with
        // 500 from the sessions and no address it is min(500, 500), with 500 and 300 it is 300.
        sql::Statement query(store.db(), R"sql(
WITH matched (nick) AS (
    SELECT nick FROM sessions WHERE zorbalin_contains(nick, :search)
    UNION
    SELECT nick FROM addresses
    WHERE zorbalin_contains(nick, :search) OR substr(address, 1, length(:search)) = :search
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
SELECT m.nick AS nick,
       coalesce((SELECT address FROM addresses a WHERE a.nick = m.nick
                 ORDER BY a.last_seen DESC LIMIT 1), '') AS last_address,
       min(coalesce(p.first_seen, s.first_seen), coalesce(s.first_seen, p.first_seen))
           AS first_seen,
       max(coalesce(p.last_seen, s.last_seen), coalesce(s.last_seen, p.last_seen)) AS last_seen,
       coalesce(p.sessions, 0) AS sessions, coalesce(p.played, 0) AS played,
       coalesce(p.kills, 0) AS kills, coalesce(p.deaths, 0) AS deaths
FROM matched m LEFT JOIN played p ON p.nick = m.nick LEFT JOIN seen s ON s.nick = m.nick
ORDER BY last_seen DESC, m.nick
LIMIT :most
)sql");
        query.bind("search", search).bind("most", most);
        std::vector<PlayerSummary> players;
        while (query.step()) {
            players.push_back({.nick = query.text(kNick),
                               .lastAddress = query.text(kLastAddress),
                               .firstSeen = FromUnixSeconds(query.integer(kFirstSeen)),
                               .lastSeen = FromUnixSeconds(query.integer(kLastSeen)),
                               .sessions = static_cast<int>(query.integer(kSessions)),
                               .played = std::chrono::seconds(query.integer(kPlayed)),
                               .kills = query.integer(kKills),
                               .deaths = query.integer(kDeaths)});
        }
        return players;
    });
}

std::vector<Alias> PlayerRegister::aliases(const Text& nick, int most) {
    return guarded(std::nullopt, [&](RegisterStore& store) {
        // `a` stands for the player's own addresses, `b` for the rows of other nicks with the same
        // address. The grouping merges the rows of several servers and keeps the latest sighting.
        // Another nick that shares two addresses with him comes twice, once for each.
        sql::Statement query(store.db(), R"sql(
SELECT b.nick, b.address, max(b.last_seen) AS last_seen
FROM addresses a JOIN addresses b ON b.address = a.address AND b.nick <> a.nick
WHERE a.nick = :nick
GROUP BY b.nick, b.address
ORDER BY last_seen DESC, b.nick, b.address
LIMIT :most
)sql");
        query.bind(kNick, nick).bind("most", most);
        std::vector<Alias> aliases;
        while (query.step()) {
            aliases.push_back({.nick = query.text(kNick),
                               .address = query.text(kAddress),
                               .lastSeen = FromUnixSeconds(query.integer(kLastSeen))});
        }
        return aliases;
    });
}

std::optional<Text> PlayerRegister::addressOf(const RegisterServer& server, const Text& nick,
                                              WallTime at) {
    return guarded(std::nullopt, [&](RegisterStore& store) -> std::optional<Text> {
        const auto id = store.existingServerId(server);
        if (!id) {
            return std::nullopt;
        }
        // An address first seen after `at` cannot have been known for him then, so it is left out.
        // Among the others the latest last_seen wins, even one later than `at`: of one seen from
        // 100 to 500 and one from 300 to 400, asked about 350, the first is returned.
        sql::Statement query(store.db(), R"sql(
SELECT address FROM addresses
WHERE server_id = :server_id AND nick = :nick AND first_seen <= :at
ORDER BY last_seen DESC, id DESC
LIMIT 1
)sql");
        query.bind(kServerId, *id).bind(kNick, nick).bind("at", ToUnixSeconds(at));
        if (!query.step()) {
            return std::nullopt;
        }
        return query.text(kAddress);
    });
}

// Counted over the servers together. A nick has a row for each server it was seen on with this
// address, and DISTINCT counts it once.
int PlayerRegister::nicksOfAddress(const Text& address) {
    return guarded(std::nullopt, [&](RegisterStore& store) {
        sql::Statement query(store.db(),
                             "SELECT count(DISTINCT nick) AS nicks FROM addresses "
                             "WHERE address = :address");
        query.bind(kAddress, address);
        return query.step() ? static_cast<int>(query.integer("nicks")) : 0;
    });
}

std::vector<SessionRecord> PlayerRegister::sessions(const Text& nick, int most) {
    return guarded(std::nullopt, [&](RegisterStore& store) {
        // The id breaks the tie between sessions that start in the same second, so their order is
        // the same each time.
        sql::Statement query(store.db(), (std::string("SELECT x.*, ") + kServerColumns + R"sql(
FROM sessions x JOIN servers s ON s.id = x.server_id
WHERE x.nick = :nick
ORDER BY x.start DESC, x.id DESC
LIMIT :most
)sql")
                                             .c_str());
        query.bind(kNick, nick).bind("most", most);
        std::vector<SessionRecord> sessions;
        while (query.step()) {
            sessions.push_back(ReadSession(query));
        }
        return sessions;
    });
}

std::vector<CountSample> PlayerRegister::counts(const RegisterServer& server, WallTime from,
                                                WallTime to) {
    return guarded(std::nullopt, [&](RegisterStore& store) -> std::vector<CountSample> {
        const auto id = store.existingServerId(server);
        if (!id) {
            return {};
        }
        const std::int64_t first = ToUnixSeconds(from);
        // Read backwards so that the limit drops the oldest samples and not the newest, then
        // reversed below to give the caller ascending time. At one sample a minute, the limit of
        // 100,000 is reached after some 69 days.
        sql::Statement query(store.db(),
                             "SELECT minute, highest, last FROM player_counts "
                             "WHERE server_id = :server_id AND minute BETWEEN :from AND :to "
                             "ORDER BY minute DESC LIMIT :most");
        // Rows carry the start of their minute, so `from` is taken back to that as well: 125
        // becomes 120. Otherwise the sample of the minute in which the range begins would be
        // missed.
        query.bind(kServerId, *id)
            .bind("from", first - first % 60)
            .bind("to", ToUnixSeconds(to))
            .bind("most", kMostCountSamples);
        std::vector<CountSample> samples;
        while (query.step()) {
            samples.push_back({.minute = FromUnixSeconds(query.integer(kMinute)),
                               .highest = static_cast<int>(query.integer(kHighest)),
                               .last = static_cast<int>(query.integer(kLast))});
        }
        std::reverse(samples.begin(), samples.end());
        return samples;
    });
}

WeekHours PlayerRegister::busiestHours(const RegisterServer& server) {
    return guarded(std::nullopt, [&](RegisterStore& store) {
        // Starts at zero, so an hour without samples reads the same as one in which nobody played.
        // The others hold the average of their minutes' highest counts, by local time. In the
        // query Sunday's 0 becomes (0 + 6) % 7 = 6 and Monday's 1 becomes 0.
        WeekHours hours{};
        const auto id = store.existingServerId(server);
        if (!id) {
            return hours;
        }
        // SQLite's %w counts from Sunday; the week here starts on Monday.
        sql::Statement query(store.db(), R"sql(
SELECT (CAST(strftime('%w', minute, 'unixepoch', 'localtime') AS INTEGER) + 6) % 7 AS day,
       CAST(strftime('%H', minute, 'unixepoch', 'localtime') AS INTEGER) AS hour,
       avg(highest) AS players
FROM player_counts
WHERE server_id = :server_id
GROUP BY day, hour
)sql");
        query.bind(kServerId, *id);
        while (query.step()) {
            const auto day = static_cast<std::size_t>(query.integer(kDay));
            const auto hour = static_cast<std::size_t>(query.integer(kHour));
            // Keeps a day or hour outside the table from writing past the arrays; a negative one,
            // turned into size_t, is huge and fails here as well.
            if (day < kDaysPerWeek && hour < kHoursPerDay) {
                hours[day][hour] = query.real(kPlayers);
            }
        }
        return hours;
    });
}

std::vector<ActionRecord> PlayerRegister::actions(const Text& serverFilter, const Text& textFilter,
                                                  int most) {
    return actions({.server = serverFilter, .text = textFilter}, most);
}

std::vector<ActionRecord> PlayerRegister::actions(const JournalFilter& filter, int most) {
    // The kinds asked for as one text, ",kick,ban,", which a row's kind
    // is found in between commas: one statement whatever their number.
    Text kinds;
    // The first kind brings the leading comma: Kick gives ",kick,", and Ban after it makes
    // ",kick,ban,". As the row's kind is searched for with its commas, "ban" is not found within
    // "unban" or "listban".
    for (const ActionKind kind : filter.kinds) {
        kinds += kinds.empty() ? "," : "";
        kinds += StableName(kind);
        kinds += ",";
    }
    return guarded(std::nullopt, [&](RegisterStore& store) {
        // Each filter lets everything through when it is empty. The server's is tried on the name
        // and on host and port joined by a colon, so either may be typed. The LEFT JOIN keeps
        // actions that have no ban, with ban_until NULL; the alias sets that end apart from the
        // action's own columns.
        sql::Statement query(
            store.db(), (std::string("SELECT a.*, b.until AS ban_until, ") + kServerColumns + R"sql(
FROM actions a JOIN servers s ON s.id = a.server_id LEFT JOIN bans b ON b.id = a.ban_id
WHERE (:server = '' OR zorbalin_contains(s.name, :server)
       OR zorbalin_contains(s.host || ':' || s.port, :server))
  AND (:text = '' OR zorbalin_contains(a.command, :text) OR zorbalin_contains(a.reply, :text)
       OR zorbalin_contains(a.reason, :text) OR zorbalin_contains(a.facts, :text))
  AND (:kinds = '' OR instr(:kinds, ',' || a.kind || ',') > 0)
ORDER BY a.at DESC, a.id DESC
LIMIT :most
)sql")
                            .c_str());
        query.bind("server", filter.server)
            .bind("text", filter.text)
            .bind("kinds", kinds)
            .bind("most", most);
        std::vector<ActionRecord> actions;
        while (query.step()) {
            // A kind the program does not know is shown as a plain command, and its text is still
            // read.
            actions.push_back(
                {.id = query.integer(kId),
                 .server = ReadServer(query),
                 .action = {.at = FromUnixSeconds(query.integer(kAt)),
                            .kind = ValueOf(kKindNames, query.text(kKind), ActionKind::Command),
                            .command = query.text(kCommand),
                            .reply = query.text(kReply),
                            .reason = query.text(kReason),
                            .who = query.text(kWho),
                            .facts = query.text(kFacts)},
                 .banId = query.optionalInteger(kBanId),
                 .banUntil = OptionalTime(query, kBanUntil)});
        }
        return actions;
    });
}

std::vector<RegisterServer> PlayerRegister::servers() {
    return guarded(std::nullopt, [&](RegisterStore& store) {
        // The alias gives the name under which ReadServer() looks for it, as in the joined
        // queries.
        sql::Statement query(store.db(),
                             "SELECT host, port, name AS server_name FROM servers "
                             "ORDER BY name, host, port LIMIT :most");
        query.bind("most", kMostServers);
        std::vector<RegisterServer> servers;
        while (query.step()) {
            servers.push_back(ReadServer(query));
        }
        return servers;
    });
}

void PlayerRegister::applyRetention(WallTime now) {
    guarded(now, [&](RegisterStore& store) {
        // Rows older than this go, and one exactly at it stays. With 30 days kept and now at
        // 10,000,000, the line is at 10,000,000 - 30 * 86,400 = 7,408,000.
        const std::int64_t kept =
            ToUnixSeconds(now) - std::int64_t{settings().retentionDays} * kSecondsPerDay;
        // The player counts have a period of their own, fixed in the program and not set by the
        // user's retentionDays.
        const std::int64_t countsKept =
            ToUnixSeconds(now) - std::int64_t{RegisterSettings::kCountDays} * kSecondsPerDay;
        sql::Transaction transaction(store.db());
        // A session still open is never old: its player is on the server.
        for (const char* sql :
             {"DELETE FROM sessions WHERE start < :kept AND last_seen < :kept AND open = 0",
              "DELETE FROM addresses WHERE last_seen < :kept",
              "DELETE FROM actions WHERE at < :kept"}) {
            sql::Statement remove(store.db(), sql);
            remove.bind("kept", kept).run();
        }
        // Naming the server ids lets SQLite find the old minutes through the unique index on
        // server_id and minute, which the poll's ON CONFLICT needs anyway, and not by reading the
        // whole table.
        sql::Statement counts(store.db(),
                              "DELETE FROM player_counts "
                              "WHERE server_id IN (SELECT id FROM servers) AND minute < :kept");
        counts.bind("kept", countsKept).run();
        // Committed before the two steps below: the checkpoint can copy into the file only what is
        // committed, so the deletions have to be in by then.
        transaction.commit();
        // What the queries need to choose their indexes well, as the tables
        // grow.
        store.db().exec("PRAGMA optimize");
        // SQLite copies its journal into the file only every thousand pages,
        // which the poll takes hours to fill: until then a copy of the file
        // alone lacks them. Once an hour the file holds everything.
        store.db().checkpoint();
    });
}

}  // namespace reg
