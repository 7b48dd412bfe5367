#pragma once

#include <cstdint>
#include <string>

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
namespace reg::sql {

struct Error {
    int code = 0;  // SQLite's result code, extended where SQLite gives one
    std::string message;

    // The primary code: SQLITE_FULL for every kind of full, and so on.
    int primary() const { return code & 0xff; }
};

class Database {
public:
    Database() = default;
    // Opens (or creates) the file, whose name is UTF-8 on every system.
    explicit Database(const std::string& utf8Path);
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

    // Parameters count from 1, as in SQLite. A Text goes in as UTF-8.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, std::int64_t{value}); }
    Statement& bind(int index, const Text& value);
    Statement& bindNull(int index);

    // True while there is a row to read.
    bool step();
    // Runs a statement without rows to read, and makes it ready again.
    void run();
    void reset();

    // Columns count from 0. A text comes out in Windows-1250.
    std::int64_t integer(int column) const;
    double real(int column) const;
    bool isNull(int column) const;
    Text text(int column) const;
    std::string utf8(int column) const;

private:
    sqlite3_stmt* m_statement = nullptr;
    sqlite3* m_db = nullptr;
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
