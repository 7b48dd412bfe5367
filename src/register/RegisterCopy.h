#pragma once

#include <filesystem>
#include <optional>
#include <string>

// A copy of a register's file as it stands, made without writing to the
// register: what a program that only reads it (zorbalin-watch --backtest)
// opens as a PlayerRegister, since opening the file itself would bring it up
// to date, end stale sessions and start a journal beside it.
namespace reg {

// Copies `file` to `copy` (a new file in a folder of the caller's, which
// must keep it private: it holds the players' addresses). While another
// program has the file open (its shared memory file is beside it) the copy
// is SQLite's backup, read as one transaction over a read-only connection
// that uses the files already there; otherwise no one writes to it, and its
// bytes, with those of its journal if a crash left one, are copied as they
// are. A file that is not there copies as nothing: the copy's register
// starts empty, as a new service's would. The problem (UTF-8), or none.
std::optional<std::string> CopyRegisterFile(const std::filesystem::path& file,
                                            const std::filesystem::path& copy);

}  // namespace reg
