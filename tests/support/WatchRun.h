#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QTest>

#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "admin/BanListing.h"
#include "admin/Moderation.h"
#include "admin/ServiceConsole.h"
#include "channel/UdpChannel.h"
#include "register/PlayerRegister.h"
#include "support/WorkingFolder.h"

// zorbalin-watch as a process beside igi2-standin, with the files an owner
// gives it (the passwords only the owner may read) and what a test reads
// back: the server's ban list, the register, the log, every file it wrote.

// The watcher built beside the tests; its target sets the path.
#ifndef ZB_WATCH_EXECUTABLE
#error "ZB_WATCH_EXECUTABLE names zorbalin-watch"
#endif

// A colon and a "#" in it, as the passwords file allows.
inline const std::string kServicePassword = "Zb-Pa55:w0rd#7q";

class QuietSink : public ModerationSink {
public:
    void line(const Text&) override {}
    void attention(const Text&) override {}
};

// The stand-in's own ban list, read as any administrator would.
inline std::vector<BanEntry> ServerBans(int port) {
    UdpChannel channel;
    ServiceConsole console(channel, "127.0.0.1", port, Text::FromBytes(kServicePassword));
    QuietSink sink;
    const Moderator moderator{
        .console = console, .sink = sink, .log = nullptr, .now = reg::WallClock::now};
    EXPECT_EQ(console.logIn(), ServiceConsole::Login::Accepted);
    return ReadBanListing(moderator).entries();
}

// Time made to have passed for the bans in the file (one of them, or all):
// every program takes a ban's times from it, zorbalin-watch too while it
// runs.
inline void MoveBansBack(const std::filesystem::path& file, std::chrono::seconds by,
                         std::optional<std::int64_t> only = std::nullopt) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    std::string sql = "UPDATE bans SET at = at - " + std::to_string(by.count()) +
                      ", until = until - " + std::to_string(by.count());
    if (only) {
        sql += " WHERE id = " + std::to_string(*only);
    }
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

inline std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteOwnerOnly(const std::string& name, const std::string& bytes) {
    WorkingFolder::write(name, bytes);
    std::filesystem::permissions(
        name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The passwords file's line for a stand-in on this machine.
inline std::string PasswordLine(int port) {
    return "127.0.0.1:" + std::to_string(port) + ":" + kServicePassword + "\n";
}

// zorbalin-watch run with a configuration, until the test ends it as the
// system does (SIGTERM); its log is what it wrote to standard error.
class WatchProcess {
public:
    static constexpr int kStartMs = 5000;

    // `more`: further options, after the configuration's.
    explicit WatchProcess(const std::string& config, const QStringList& more = {}) {
        m_process.start(
            QStringLiteral(ZB_WATCH_EXECUTABLE),
            QStringList{QStringLiteral("--config"), QString::fromStdString(config)} + more);
        EXPECT_TRUE(m_process.waitForStarted(kStartMs));
    }
    ~WatchProcess() { stop(); }

    // Ends it; true when it ended by itself with status 0.
    bool stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(kStartMs);
        }
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    // Held still and let go (SIGSTOP, SIGCONT), as a machine that sleeps.
    void pause() { ::kill(static_cast<pid_t>(m_process.processId()), SIGSTOP); }
    void resume() { ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT); }
    // Everything it logged so far.
    const std::string& log() {
        m_log += m_process.readAllStandardError().toStdString();
        return m_log;
    }
    // How many lines of its log hold all of these.
    int linesWith(const std::vector<std::string>& parts) {
        int count = 0;
        std::size_t from = 0;
        const std::string& all = log();
        while (from < all.size()) {
            std::size_t end = all.find('\n', from);
            if (end == std::string::npos) {
                end = all.size();
            }
            const std::string line = all.substr(from, end - from);
            bool holds = true;
            for (const std::string& part : parts) {
                holds = holds && line.find(part) != std::string::npos;
            }
            count += holds ? 1 : 0;
            from = end + 1;
        }
        return count;
    }

private:
    QProcess m_process;
    std::string m_log;
};

// The password is in nothing the service wrote: its log, and every file in
// the folder but the passwords file (the register and its -wal, the state,
// the journal).
inline void ExpectPasswordNowhere(const std::string& folder, const std::string& log) {
    EXPECT_EQ(log.find(kServicePassword), std::string::npos) << log;
    int looked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename() != "passwords") {
            ++looked;
            EXPECT_EQ(FileBytes(entry.path()).find(kServicePassword), std::string::npos)
                << entry.path();
        }
    }
    EXPECT_GT(looked, 1) << "the register at least was written";
}
