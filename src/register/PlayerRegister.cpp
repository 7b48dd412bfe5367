#include "register/PlayerRegister.h"

#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "base/IntegerText.h"
#include "base/Translation.h"
#include "base/UtcTime.h"
#include "register/RegisterFile.h"
#include "register/RegisterStore.h"
#include "register/Schema.h"
#include "register/Sqlite.h"
#include "register/SystemUser.h"

namespace reg {

namespace {

// How long SQLite waits for another program's write lock before the call
// fails: short, since the poll must not stall; the register tries again a
// minute later.
constexpr int kBusyMilliseconds = 200;

// A reason the register cannot work that is not SQLite's own code.
struct Unavailable {
    Text reason;
};

Text PathText(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return cp1250::FromUtf8(
        std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

bool IsDamaged(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// What the memo says after "Rejestr graczy niedostępny: ".
Text ReasonOf(const sql::Error& error, const std::filesystem::path& file) {
    switch (error.primary()) {
        case SQLITE_FULL:
            return Tr("PlayerRegister", "dysk jest pełny");
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return WithArg(Tr("PlayerRegister", "brak prawa zapisu do pliku %1"), PathText(file));
        case SQLITE_CANTOPEN:
            return WithArg(Tr("PlayerRegister", "nie można otworzyć pliku %1"), PathText(file));
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return WithArg(Tr("PlayerRegister", "plik %1 jest zajęty przez inny program"),
                           PathText(file));
        case SQLITE_IOERR:
            return WithArg(Tr("PlayerRegister", "błąd odczytu lub zapisu pliku %1"),
                           PathText(file));
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return WithArg(
                Tr("PlayerRegister", "plik %1 jest uszkodzony i nie udało się go przenieść"),
                PathText(file));
        case SQLITE_NOMEM:
            return Tr("PlayerRegister", "brak pamięci");
        default:
            return WithArg(Tr("PlayerRegister", "błąd bazy danych: %1"),
                           cp1250::FromUtf8(error.message));
    }
}

Text ReasonOf(const file::Outcome& outcome, const std::filesystem::path& file) {
    switch (outcome.problem) {
        case file::Problem::AccessDenied:
            return WithArg(Tr("PlayerRegister", "brak prawa zapisu do pliku %1"), PathText(file));
        case file::Problem::DiskFull:
            return Tr("PlayerRegister", "dysk jest pełny");
        default:
            return WithArgs(Tr("PlayerRegister", "nie można utworzyć pliku %1 (błąd systemu %2)"),
                            {PathText(file), IntToText(outcome.error)});
    }
}

// register.sqlite.damaged-20261215-143005 (UTC), or with -2, -3 ... where
// that name is taken.
std::filesystem::path DamagedName(const std::filesystem::path& file, std::optional<WallTime> at) {
    std::string suffix = ".damaged";
    if (at) {
        suffix += "-" + UtcTimeText(*at, UtcForm::FileName);
    }
    std::filesystem::path name = file;
    name += suffix;
    std::error_code ignored;
    for (int n = 2; std::filesystem::exists(name, ignored); ++n) {
        name = file;
        name += suffix + "-" + std::to_string(n);
    }
    return name;
}

}  // namespace

std::optional<std::chrono::seconds> BanDuration(BanLimit limit) {
    using std::chrono::hours;
    switch (limit) {
        case BanLimit::Permanent:
            return std::nullopt;
        case BanLimit::Hour:
            return hours(1);
        case BanLimit::Day:
            return hours(24);
        case BanLimit::Week:
            return hours(24 * 7);
        case BanLimit::Month:
            return hours(24 * 30);
    }
    return std::nullopt;
}

class PlayerRegister::Impl {
public:
    std::filesystem::path file;
    RegisterSettings settings;
    Text who;
    std::optional<RegisterStore> store;
    // Failed: unavailable until a call with a time a minute after the
    // attempt that failed.
    bool failed = false;
    std::optional<WallTime> lastAttempt;
    // The latest time any call passed in, for the calls that pass none.
    std::optional<WallTime> lastTime;
    std::optional<WallTime> lastMovedAside;
    // Sessions left open in the file by a program that did not close are
    // ended at the first call after opening that says what time it is.
    bool staleSessionsDue = false;
    std::deque<Text> notices;

    // Whether the store is open, opening it where that is allowed now.
    bool ready(std::optional<WallTime> at) {
        if (!settings.enabled) {
            return false;
        }
        if (at) {
            lastTime = lastTime ? std::max(*lastTime, *at) : *at;
        }
        if (!store) {
            if (failed && !retryDue(at)) {
                return false;
            }
            lastAttempt = at ? at : lastTime;
            open();
        }
        if (staleSessionsDue && at) {
            staleSessionsDue = false;
            store->closeStaleSessions(*at - kSessionGoesOnWithin);
        }
        return true;
    }

    bool retryDue(std::optional<WallTime> at) const {
        if (!at) {
            return false;
        }
        if (!lastAttempt) {
            return true;  // the failure came before any time was known
        }
        // A clock set back counts as much as one gone forward.
        const auto since = *at > *lastAttempt ? *at - *lastAttempt : *lastAttempt - *at;
        return since >= kRetryAfter;
    }

    void open() {
        try {
            openOnce();
        } catch (const sql::Error& error) {
            if (!IsDamaged(error.code) || !moveAside()) {
                throw;
            }
            openOnce();
        }
    }

    void openOnce() {
        if (const file::Outcome prepared = file::Prepare(file);
            prepared.problem != file::Problem::None) {
            throw Unavailable{ReasonOf(prepared, file)};
        }
        sql::Database db(Utf8Path(file));
        if (!db.startsAsADatabase()) {
            // Found before any statement reads it: SQLite would empty a
            // journal beside it on closing, and nothing is to be deleted.
            throw sql::Error{.code = SQLITE_NOTADB, .message = "file is not a database"};
        }
        sqlite3_busy_timeout(db.handle(), kBusyMilliseconds);
        // The first statement reads the file's header: a file of garbage
        // fails here, as not a database.
        db.queryUtf8("PRAGMA journal_mode = WAL");
        // In WAL mode NORMAL loses at most the last transactions at a power
        // cut, never the file's consistency; each poll does not wait for
        // the disk.
        db.exec("PRAGMA synchronous = NORMAL");
        // A checkpoint that another program's reading held back lets the
        // journal file grow; once one gets through, the file is cut back to
        // this rather than kept at its largest.
        db.exec("PRAGMA journal_size_limit = 4194304");
        db.exec("PRAGMA foreign_keys = ON");
        // What is deleted (a forgotten player, what retention drops) is
        // overwritten, not left readable in free pages.
        db.exec("PRAGMA secure_delete = ON");
        if (schema::Migrate(db) == schema::Outcome::Newer) {
            throw Unavailable{
                WithArg(Tr("PlayerRegister", "plik %1 pochodzi z nowszej wersji programu"),
                        PathText(file))};
        }
        if (sqlite3_db_readonly(db.handle(), "main") == 1) {
            throw Unavailable{
                WithArg(Tr("PlayerRegister", "brak prawa zapisu do pliku %1"), PathText(file))};
        }
        store.emplace(std::move(db));
        staleSessionsDue = true;
    }

    // Moves a damaged file (with its journal files) aside; false where that
    // failed or was done moments ago (a disk that damages every new file
    // would otherwise fill the folder with copies).
    bool moveAside() {
        store.reset();
        if (lastMovedAside && lastTime && *lastTime - *lastMovedAside < kRetryAfter) {
            return false;
        }
        const std::filesystem::path target = DamagedName(file, lastTime);
        std::error_code error;
        std::filesystem::rename(file, target, error);
        if (error) {
            return false;
        }
        for (const char* journal : {"-wal", "-shm", "-journal"}) {
            std::filesystem::path from = file;
            from += journal;
            std::filesystem::path to = target;
            to += journal;
            std::error_code ignored;
            if (std::filesystem::exists(from, ignored)) {
                std::filesystem::rename(from, to, ignored);
            }
        }
        lastMovedAside = lastTime ? lastTime : WallTime{};
        notices.push_back(WithArg(Tr("PlayerRegister",
                                     "Plik rejestru graczy był uszkodzony; przeniesiono go do %1 "
                                     "i zaczęto nowy."),
                                  PathText(target)));
        return true;
    }

    void fail(const Text& reason) {
        store.reset();
        if (!failed) {
            notices.push_back(
                WithArg(Tr("PlayerRegister", "Rejestr graczy niedostępny: %1"), reason));
        }
        failed = true;
        lastAttempt = lastTime;
    }

    void fail(const sql::Error& error) {
        // A file found damaged while in use is moved aside as at opening;
        // the next call starts a new one.
        if (IsDamaged(error.code) && moveAside()) {
            return;
        }
        fail(ReasonOf(error, file));
    }

    // Runs `work` on the open store; any failure makes the register
    // unavailable.
    void run(std::optional<WallTime> at, const std::function<void(RegisterStore&)>& work) {
        try {
            if (!ready(at)) {
                return;
            }
            work(*store);
            // Available again only once a call went through: a file that
            // opens but cannot be written stays one failure, one notice.
            failed = false;
        } catch (const sql::Error& error) {
            fail(error);
        } catch (const Unavailable& unavailable) {
            fail(unavailable.reason);
        } catch (const std::exception& error) {
            // Memory or a file-system call of the standard library: the
            // register stops as for any other failure, the window goes on.
            fail(WithArg(Tr("PlayerRegister", "błąd bazy danych: %1"),
                         cp1250::FromUtf8(error.what())));
        }
    }
};

PlayerRegister::PlayerRegister(std::filesystem::path file, RegisterSettings settings)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->file = std::move(file);
    setSettings(settings);
}

PlayerRegister::~PlayerRegister() {
    // The sessions followed end at their last time seen, and the file holds
    // everything without its journal (SQLite does that itself only for the
    // last connection to close); nothing else waits.
    if (m_impl->store) {
        m_impl->run(std::nullopt, [](RegisterStore& store) {
            store.endSessions();
            store.db().checkpoint();
        });
    }
}

const std::filesystem::path& PlayerRegister::file() const {
    return m_impl->file;
}

void PlayerRegister::setSettings(const RegisterSettings& settings) {
    RegisterSettings clamped = settings;
    clamped.retentionDays = std::clamp(settings.retentionDays, RegisterSettings::kFewestDays,
                                       RegisterSettings::kMostDays);
    if (!clamped.enabled && m_impl->store) {
        // The last write before the register stops: its sessions end.
        m_impl->run(std::nullopt, [](RegisterStore& store) {
            store.endSessions();
            store.db().checkpoint();
        });
        m_impl->store.reset();
    }
    if (!clamped.enabled) {
        m_impl->failed = false;
    }
    m_impl->settings = clamped;
}

const RegisterSettings& PlayerRegister::settings() const {
    return m_impl->settings;
}

void PlayerRegister::setWho(const Text& who) {
    m_impl->who = who;
}

Text PlayerRegister::who() const {
    return m_impl->who.empty() ? SystemUserName() : m_impl->who;
}

void PlayerRegister::run(std::optional<WallTime> at,
                         const std::function<void(RegisterStore&)>& work) {
    m_impl->run(at, work);
}

std::optional<Text> PlayerRegister::takeNotice() {
    if (m_impl->notices.empty()) {
        return std::nullopt;
    }
    Text notice = std::move(m_impl->notices.front());
    m_impl->notices.pop_front();
    return notice;
}

bool PlayerRegister::available() const {
    return m_impl->settings.enabled && !m_impl->failed;
}

std::size_t PlayerRegister::openSessions() const {
    return m_impl->store ? m_impl->store->openSessions() : 0;
}

}  // namespace reg
