/*
 * Opens SQLite connections, prepares and runs statements on them, and turns failed calls into a
 * thrown Error, except where a failure is answered with false or passed over. A Statement looks
 * names up in lists filled when it is prepared. Its use goes in a fixed order: bind, step while it
 * returns true, reading columns after each such step, then reset before the next bind. A
 * Transaction refers to its Database, which has to outlive it and stay where it is.
 */
#include "register/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace reg::sql {

namespace {

// The connection's own error says more than the bare code, so it is preferred when there is one;
// otherwise the text is SQLite's general one for the code. The message is copied into the Error
// because SQLite may overwrite its buffer at the next call.
[[noreturn]] void Throw(sqlite3* db, int code) {
    Error error;
    error.code = code;
    if (db != nullptr && sqlite3_errcode(db) != SQLITE_OK) {
        error.code = sqlite3_extended_errcode(db);
        error.message = sqlite3_errmsg(db);
    } else {
        error.message = sqlite3_errstr(code);
    }
    throw error;
}

[[noreturn]] void ThrowNoSuch(const char* what, std::string_view name) {
    throw Error{.code = SQLITE_RANGE,
                .message = std::string("no ") + what + " " + std::string(name)};
}

// For columns a and b, a `before` of ":" without the parameter gives ":a, :b"; a `between` of " =
// :" with it gives "a = :a, b = :b".
std::string Joined(const std::vector<Column>& columns, const char* before, const char* between,
                   bool withParameter) {
    std::string joined;
    for (const Column& column : columns) {
        joined += joined.empty() ? "" : ", ";
        joined += before;
        joined += column.name;
        if (withParameter) {
            joined += between;
            joined += column.name;
        }
    }
    return joined;
}

}  // namespace

std::string InsertSql(const char* table, const std::vector<Column>& columns) {
    return std::string("INSERT INTO ") + table + " (" + Joined(columns, "", "", false) +
           ") VALUES (" + Joined(columns, ":", "", false) + ")";
}

// A parameter in `where` named like one of the columns is the same parameter to SQLite, so one
// bind gives both their value.
std::string UpdateSql(const char* table, const std::vector<Column>& columns, const char* where) {
    return std::string("UPDATE ") + table + " SET " + Joined(columns, "", " = :", true) +
           " WHERE " + where;
}

Database::Database(const std::string& utf8Path, Access access) {
    // With NOMUTEX SQLite does no locking of its own on the connection, so two threads must not
    // use it or its statements at the same time.
    const int flags = (access == Access::ReadOnly ? SQLITE_OPEN_READONLY
                                                  : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(utf8Path.c_str(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        Error error{.code = code, .message = sqlite3_errstr(code)};
        // A failed open usually still leaves a handle, which has to be closed here because the
        // destructor does not run when a constructor throws. Its message is copied first, as it
        // goes with the handle.
        if (m_db != nullptr) {
            error.code = sqlite3_extended_errcode(m_db);
            error.message = sqlite3_errmsg(m_db);
        }
        close();
        throw error;
    }
    // From here on calls return extended codes, whose low byte is the primary one: 517 (busy,
    // snapshot) & 0xff is 5 (busy).
    sqlite3_extended_result_codes(m_db, 1);
}

bool Database::startsAsADatabase() const {
    static constexpr char kHeader[] = "SQLite format 3";  // and its NUL
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr) {
        return false;
    }
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
        return false;
    }
    if (size == 0) {
        return true;
    }
    // Sixteen bytes: fifteen characters and the NUL. A file that is shorter but not empty makes
    // xRead report a short read, so the answer is false.
    char start[sizeof kHeader] = {};
    return file->pMethods->xRead(file, start, sizeof start, 0) == SQLITE_OK &&
           std::equal(start, start + sizeof start, kHeader);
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

// SQLite runs the statements in the text one by one and stops at the first failure; those before
// it stay done unless a transaction surrounds them.
void Database::exec(const char* sql) {
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        fail(code);
    }
}

// No row gives 0, and so does a NULL, so neither can be told from a stored 0.
std::int64_t Database::queryInt(const char* sql) {
    Statement statement(*this, sql);
    return statement.step() ? statement.firstInteger() : 0;
}

std::string Database::queryUtf8(const char* sql) {
    Statement statement(*this, sql);
    if (!statement.step()) {
        return {};
    }
    return statement.firstUtf8();
}

// Autocommit is off only between BEGIN and its end. SQLite may roll back by itself after some
// errors, which turns it on again.
bool Database::inTransaction() const {
    return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0;
}

std::int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}

void Database::checkpoint() {
    // Another connection reading may keep it from finishing: not a failure.
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void Database::fail(int code) const {
    Throw(m_db, code);
}

Statement::Statement(const Database& db, const char* sql, bool persistent) : m_db(db.handle()) {
    const unsigned flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    // Only the first statement in the text is compiled; anything after it is ignored, since no
    // tail pointer is passed.
    const int code = sqlite3_prepare_v3(m_db, sql, -1, flags, &m_statement, nullptr);
    if (code != SQLITE_OK) {
        Throw(m_db, code);
    }
    // The names once, so that binding and reading by name costs a few
    // comparisons of short texts and no allocation.
    for (int index = 1; index <= sqlite3_bind_parameter_count(m_statement); ++index) {
        const char* name = sqlite3_bind_parameter_name(m_statement, index);
        // Without its ":"; a parameter that has no name (a "?") none can bind.
        m_parameters.emplace_back(name != nullptr ? name + 1 : "");
    }
    for (int index = 0; index < sqlite3_column_count(m_statement); ++index) {
        m_columns.emplace_back(sqlite3_column_name(m_statement, index));
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_statement);
}

Statement::Statement(Statement&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr)),
      m_db(std::exchange(other.m_db, nullptr)),
      m_parameters(std::move(other.m_parameters)),
      m_columns(std::move(other.m_columns)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement held until now is finalised before its pointer is replaced, or it would
        // leak and keep its connection from closing. Finalising null does nothing.
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_db = std::exchange(other.m_db, nullptr);
        m_parameters = std::move(other.m_parameters);
        m_columns = std::move(other.m_columns);
    }
    return *this;
}

int Statement::parameterIndex(Column parameter) const {
    for (std::size_t index = 0; index < m_parameters.size(); ++index) {
        if (m_parameters[index] == parameter.name) {
            // SQLite numbers parameters from 1 but columns from 0, so the first entry of
            // m_parameters is parameter 1.
            return static_cast<int>(index) + 1;
        }
    }
    ThrowNoSuch("parameter", parameter.name);
}

int Statement::columnIndex(Column column) const {
    for (std::size_t index = 0; index < m_columns.size(); ++index) {
        if (m_columns[index] == column.name) {
            return static_cast<int>(index);
        }
    }
    ThrowNoSuch("column", column.name);
}

// SQLite refuses a bind on a statement that has been stepped to a row and not reset; that refusal
// is thrown here.
Statement& Statement::bind(Column parameter, std::int64_t value) {
    const int code = sqlite3_bind_int64(m_statement, parameterIndex(parameter), value);
    if (code != SQLITE_OK) {
        Throw(m_db, code);
    }
    return *this;
}

Statement& Statement::bind(Column parameter, std::optional<std::int64_t> value) {
    if (value) {
        return bind(parameter, *value);
    }
    if (const int code = sqlite3_bind_null(m_statement, parameterIndex(parameter));
        code != SQLITE_OK) {
        Throw(m_db, code);
    }
    return *this;
}

Statement& Statement::bind(Column parameter, const Text& value) {
    // The file holds UTF-8, so that any SQLite tool reads it; this is the
    // register's one crossing from Windows-1250.
    const std::string utf8 = cp1250::ToUtf8(value);
    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because `utf8` is gone when this
    // method returns, before the statement is stepped.
    const int code = sqlite3_bind_text64(m_statement, parameterIndex(parameter), utf8.data(),
                                         utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (code != SQLITE_OK) {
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

void Statement::run() {
    // Any rows are dropped. If step() throws, the reset below is not reached: the statement is
    // already reset by then, but its bindings remain.
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    // The result repeats the last step's failure, which step() has already thrown, so it is not
    // looked at. With the bindings cleared, a parameter left unbound next time is NULL rather than
    // the previous value.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

std::int64_t Statement::integerAt(int index) const {
    return sqlite3_column_int64(m_statement, index);
}

std::string Statement::utf8At(int index) const {
    // The text is asked for before its length, because this call may convert the value and the
    // length has to be that of the converted form. NULL comes out as an empty string.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
    if (bytes == nullptr) {
        return {};
    }
    // Its length from SQLite, so that a NUL inside survives.
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, index)));
}

std::int64_t Statement::integer(Column column) const {
    return integerAt(columnIndex(column));
}

std::optional<std::int64_t> Statement::optionalInteger(Column column) const {
    const int index = columnIndex(column);
    // The type is asked first because integerAt() would read a NULL as 0.
    if (sqlite3_column_type(m_statement, index) == SQLITE_NULL) {
        return std::nullopt;
    }
    return integerAt(index);
}

double Statement::real(Column column) const {
    return sqlite3_column_double(m_statement, columnIndex(column));
}

std::string Statement::utf8(Column column) const {
    return utf8At(columnIndex(column));
}

Text Statement::text(Column column) const {
    return cp1250::FromUtf8(utf8(column));
}

Transaction::Transaction(Database& db) : m_db(db) {
    // If this throws, for instance because another connection holds the write lock, the destructor
    // does not run and there is nothing to roll back.
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!m_done && m_db.inTransaction()) {
        // Nothing to do about a failed rollback: the connection is closed
        // after any failure anyway.
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    // A COMMIT that fails throws before m_done is set, so the destructor still rolls back whatever
    // is open.
    m_db.exec("COMMIT");
    m_done = true;
}

}  // namespace reg::sql
