/*
 * Wraps a SQLite connection, its prepared statements and a write transaction in owners that
 * release them when destroyed, and throws failing result codes as Error. A Statement keeps the raw
 * connection pointer of its Database to report failures. Values go in through bind(), step() moves
 * from row to row for the column readers, and reset() readies the statement for new values.
 */
#include "register/Sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace reg::sql {

namespace {

[[noreturn]] void Throw(sqlite3* db, int code) {
    Error error;
    error.code = code;
    // The connection's own message tells more than the general text for a code, which serves when
    // the connection records no failure.
    if (db != nullptr && sqlite3_errcode(db) != SQLITE_OK) {
        error.code = sqlite3_extended_errcode(db);
        error.message = sqlite3_errmsg(db);
    } else {
        error.message = sqlite3_errstr(code);
    }
    throw error;
}

}  // namespace

Database::Database(const std::string& utf8Path) {
    // Without SQLite's mutex, two threads must not use this connection at the same time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(utf8Path.c_str(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        Error error{.code = code, .message = sqlite3_errstr(code)};
        // SQLite usually hands back a handle even when opening fails. Its message is read before
        // close(), which has to be called here because a throwing constructor gets no destructor
        // call.
        if (m_db != nullptr) {
            error.code = sqlite3_extended_errcode(m_db);
            error.message = sqlite3_errmsg(m_db);
        }
        close();
        throw error;
    }
    // Later calls then return extended codes, such as 266 for a failed read, which
    // Error::primary() cuts down to 10, SQLITE_IOERR.
    sqlite3_extended_result_codes(m_db, 1);
}

Database::~Database() {
    close();
}

Database::Database(Database&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

void Database::close() {
    if (m_db != nullptr) {
        // The _v2 form closes once the last statement is finalised, so the
        // order in which the owners go does not matter.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Database::exec(const char* sql) {
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        fail(code);
    }
}

std::int64_t Database::queryInt(const char* sql) {
    Statement statement(*this, sql);
    // No row and a NULL both give 0.
    return statement.step() ? statement.integer(0) : 0;
}

std::string Database::queryUtf8(const char* sql) {
    Statement statement(*this, sql);
    if (!statement.step()) {
        return {};
    }
    return statement.utf8(0);
}

bool Database::inTransaction() const {
    return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0;
}

void Database::fail(int code) const {
    Throw(m_db, code);
}

Statement::Statement(const Database& db, const char* sql, bool persistent) : m_db(db.handle()) {
    const unsigned flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    const int code = sqlite3_prepare_v3(m_db, sql, -1, flags, &m_statement, nullptr);
    if (code != SQLITE_OK) {
        // A failed prepare leaves the statement null, so nothing has to be finalised.
        Throw(m_db, code);
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_statement);
}

Statement::Statement(Statement&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr)),
      m_db(std::exchange(other.m_db, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

// SQLite refuses to bind to a statement that has been stepped and not reset since, so reset() or
// run() comes before new values.
Statement& Statement::bind(int index, std::int64_t value) {
    if (const int code = sqlite3_bind_int64(m_statement, index, value); code != SQLITE_OK) {
        Throw(m_db, code);
    }
    return *this;
}

Statement& Statement::bind(int index, const Text& value) {
    // The file holds UTF-8, so that any SQLite tool reads it; this is the
    // register's one crossing from Windows-1250.
    const std::string utf8 = cp1250::ToUtf8(value);
    // SQLITE_TRANSIENT makes SQLite take its own copy, as utf8 is gone when this returns.
    const int code = sqlite3_bind_text64(m_statement, index, utf8.data(), utf8.size(),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
    if (code != SQLITE_OK) {
        Throw(m_db, code);
    }
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (const int code = sqlite3_bind_null(m_statement, index); code != SQLITE_OK) {
        Throw(m_db, code);
    }
    return *this;
}

bool Statement::step() {
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    // The statement's own failure; resetting it leaves the connection's
    // message in place for Throw to read.
    sqlite3_reset(m_statement);
    Throw(m_db, code);
}

// Any rows are read and dropped. If step() throws, the statement is already reset but keeps its
// bindings.
void Statement::run() {
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    sqlite3_reset(m_statement);
    // sqlite3_reset keeps the bound values; clearing them makes a parameter left out next time
    // NULL instead of the previous value.
    sqlite3_clear_bindings(m_statement);
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(m_statement, column);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::string Statement::utf8(int column) const {
    // The text is asked for before its length, since this call may convert the value and so change
    // its byte count. A NULL column gives an empty string; isNull() tells the two apart.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    if (bytes == nullptr) {
        return {};
    }
    // Its length from SQLite, so that a NUL inside survives.
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)));
}

Text Statement::text(int column) const {
    return cp1250::FromUtf8(utf8(column));
}

Transaction::Transaction(Database& db) : m_db(db) {
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    // SQLite rolls back by itself after some errors, such as a full disk, and then no transaction
    // is left to end.
    if (!m_done && m_db.inTransaction()) {
        // Nothing to do about a failed rollback: the connection is closed
        // after any failure anyway.
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    m_db.exec("COMMIT");
    // Reached only when COMMIT succeeded; after a failed one the destructor still rolls back
    // whatever is open.
    m_done = true;
}

}  // namespace reg::sql
