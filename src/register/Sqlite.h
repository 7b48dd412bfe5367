#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Text.h"

struct sqlite3;
struct sqlite3_stmt;

// A thin hold on SQLite's C API for the register: a connection and its
// statements that close themselves, texts that cross to UTF-8 here and
// nowhere else, and every failure as one exception, sql::Error.
//
// The exception never leaves the library: the register catches it at its
// one boundary (PlayerRegister.cpp), closes the file and tells the window in
// its notice. Returning codes from every step instead would spread the same
// "stop here" over every line of every query.
//
// Statements name their parameters and their result columns (`:nick`, and
// the column `nick`) and are bound and read by those names, never by their
// positions: a column added to a statement's list moves nothing else. The
// names are the SQL's own, so that the same statements could run on another
// database behind the same two classes.
namespace reg::sql {

// A column of the file, named once where the queries are written, and a
// statement's parameter of the same name. A parameter that names no column
// (a bound, a search) is written as its name: "most".
struct Column {
    // Implicit, so that a parameter's name stands where a column would.
    constexpr Column(const char* columnName) : name(columnName) {}
    std::string_view name;
};

// "INSERT INTO table (a, b) VALUES (:a, :b)", and "UPDATE table SET a = :a,
// b = :b WHERE where": each column's name written once, as its parameter too.
std::string InsertSql(const char* table, const std::vector<Column>& columns);
std::string UpdateSql(const char* table, const std::vector<Column>& columns, const char* where);

struct Error {
    int code = 0;  // SQLite's result code, extended where SQLite gives one
    std::string message;

    // The primary code: SQLITE_FULL for every kind of full, and so on.
    int primary() const { return code & 0xff; }
};

class Database {
public:
    enum class Access {
        ReadWrite,  // made when missing
        ReadOnly,   // never written, never made
    };

    Database() = default;
    // Opens (or creates) the file, whose name is UTF-8 on every system.
    explicit Database(const std::string& utf8Path, Access access = Access::ReadWrite);
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }
    void close();

    // Runs statements without results (or whose results do not matter).
    void exec(const char* sql);
    // The first column of the first row of a statement, as an integer or text.
    std::int64_t queryInt(const char* sql);
    std::string queryUtf8(const char* sql);
    bool inTransaction() const;
    // The id of the row the last INSERT made.
    std::int64_t lastInsertId() const;
    // Copies the journal back into the file and empties it, as far as no
    // other connection's reading keeps it from finishing.
    void checkpoint();

    // Whether the main file is empty (a new one) or starts as every SQLite
    // database does, read through SQLite's own handle of it before any
    // statement has read it. Opening the file a second time here would not
    // do: on POSIX, closing any descriptor of a file drops every lock this
    // process holds on it, those of the other connections to it too, and
    // another program would then take this one's journal for its own and
    // delete it.
    bool startsAsADatabase() const;

    // Throws the connection's last failure, with `code` when it has none.
    [[noreturn]] void fail(int code) const;

private:
    sqlite3* m_db = nullptr;
};

class Statement {
public:
    Statement() = default;
    // `persistent`: kept for the life of the connection (the poll's own
    // statements), which SQLite allocates where it does not fragment.
    Statement(const Database& db, const char* sql, bool persistent = false);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the parameter `:name`. A Text goes in as UTF-8; an empty
    // optional as NULL. A name the statement does not have throws.
    Statement& bind(Column parameter, std::int64_t value);
    Statement& bind(Column parameter, int value) { return bind(parameter, std::int64_t{value}); }
    Statement& bind(Column parameter, const Text& value);
    Statement& bind(Column parameter, std::optional<std::int64_t> value);

    // True while there is a row to read.
    bool step();
    // Runs a statement without rows to read, and makes it ready again.
    void run();
    void reset();

    // The current row's column of that name: the column's own name, or
    // what `AS` calls it. A text comes out in Windows-1250; NULL as none.
    // A name the statement does not have throws.
    std::int64_t integer(Column column) const;
    std::optional<std::int64_t> optionalInteger(Column column) const;
    double real(Column column) const;
    Text text(Column column) const;
    std::string utf8(Column column) const;

    // The first column, for statements of one value.
    std::int64_t firstInteger() const { return integerAt(0); }
    std::string firstUtf8() const { return utf8At(0); }

private:
    int parameterIndex(Column parameter) const;
    int columnIndex(Column column) const;
    std::int64_t integerAt(int index) const;
    std::string utf8At(int index) const;

    sqlite3_stmt* m_statement = nullptr;
    sqlite3* m_db = nullptr;
    // The parameters' names (without the ":"), from the first, and the
    // result's column names, in order, as SQLite gives them.
    std::vector<std::string> m_parameters;
    std::vector<std::string> m_columns;
};

// BEGIN IMMEDIATE: the write lock is taken at the start (or the busy
// time-out fails the transaction there), so a transaction never fails half
// way because another connection wrote first. Rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

}  // namespace reg::sql
