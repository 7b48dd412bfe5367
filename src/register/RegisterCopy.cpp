#include "register/RegisterCopy.h"

#include <sqlite3.h>

#include <system_error>

#include "register/Sqlite.h"

namespace reg {

namespace {

std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

std::filesystem::path Beside(const std::filesystem::path& file, const char* suffix) {
    std::filesystem::path beside = file;
    beside += suffix;
    return beside;
}

bool Exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// How long the copy waits for a writer's transaction to end.
constexpr int kBusyMilliseconds = 5000;

std::optional<std::string> BackUp(const std::filesystem::path& file,
                                  const std::filesystem::path& copy) {
    try {
        const sql::Database source(Utf8Path(file), sql::Database::Access::ReadOnly);
        if (!source.startsAsADatabase()) {
            return Utf8Path(file) + ": not a register (no SQLite database)";
        }
        sqlite3_busy_timeout(source.handle(), kBusyMilliseconds);
        const sql::Database target(Utf8Path(copy));
        sqlite3_backup* backup =
            sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
        if (backup == nullptr) {
            return Utf8Path(file) + ": " + sqlite3_errmsg(target.handle());
        }
        // In one step: the whole file read under one read transaction, so
        // the copy is the register as it was at one moment.
        const int stepped = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE) {
            return Utf8Path(file) + ": " + sqlite3_errstr(stepped);
        }
        return std::nullopt;
    } catch (const sql::Error& error) {
        return Utf8Path(file) + ": " + error.message;
    }
}

std::optional<std::string> CopyBytes(const std::filesystem::path& file,
                                     const std::filesystem::path& copy) {
    for (const char* suffix : {"", "-wal"}) {
        const std::filesystem::path from = Beside(file, suffix);
        if (*suffix != '\0' && !Exists(from)) {
            continue;
        }
        std::error_code error;
        std::filesystem::copy_file(from, Beside(copy, suffix), error);
        if (error) {
            return Utf8Path(from) + ": " + error.message();
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CopyRegisterFile(const std::filesystem::path& file,
                                            const std::filesystem::path& copy) {
    if (!Exists(file)) {
        return std::nullopt;
    }
    // A read-only connection to a file in WAL mode makes the shared memory
    // and journal files when they are not there: only where another program
    // made them already is SQLite's reading left to do the copy.
    if (Exists(Beside(file, "-shm")) && Exists(Beside(file, "-wal"))) {
        return BackUp(file, copy);
    }
    return CopyBytes(file, copy);
}

}  // namespace reg
