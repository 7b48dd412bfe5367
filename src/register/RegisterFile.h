#pragma once

#include <filesystem>

// Where the register's file lives and how it is made; what differs between
// the systems is in RegisterFilePosix.cpp and RegisterFileWindows.cpp.
// DefaultRegisterFile() itself is declared in PlayerRegister.h.
namespace reg::file {

// Why a folder or the file could not be made, in the few kinds the memo
// names; the system's own error number beside it.
enum class Problem { None, AccessDenied, DiskFull, NotFound, Other };

struct Outcome {
    Problem problem = Problem::None;
    int error = 0;
};

// Makes the missing folders of the file (those made here only the user may
// enter, where the system has such modes) and the file itself, empty and
// readable and writable by the user alone, before SQLite opens it: SQLite
// gives its journal files the mode of the database. A file that exists is
// left as it is.
Outcome Prepare(const std::filesystem::path& file);

}  // namespace reg::file
