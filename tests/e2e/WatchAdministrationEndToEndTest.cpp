// A ban given in the window is lifted by zorbalin-watch when its time is up:
// the real window bans a player for an hour against igi2-standin as a
// process, recording it in a register file; the window closes; the hour is
// made to have passed by moving the ban's times in the file back (the file
// is what both programs go by); and zorbalin-watch, run as a process with
// that register and the server's password, lifts it by the number the
// server lists. Its password reaches no file it writes and no line it logs.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <filesystem>
#include <string>

#include "admin/BanListing.h"
#include "admin/Moderation.h"
#include "register/PlayerRegister.h"
#include "support/StandinProcess.h"
#include "support/WatchRun.h"
#include "support/WindowBan.h"
#include "support/WorkingFolder.h"

namespace {

using namespace std::chrono_literals;

// Bounds that only cut a failing test short.
constexpr int kPollMs = 5000;
constexpr int kLiftMs = 60000;

TEST(WatchAdministration, ABanOfAnHourGivenInTheWindowIsLiftedByTheServiceWhenItIsUp) {
    WorkingFolder folder;
    StandinProcess server;
    server.command(("password " + kServicePassword).c_str());
    const std::filesystem::path registerFile =
        std::filesystem::path(folder.path()) / "register.sqlite";
    const reg::RegisterServer where{
        .host = "127.0.0.1", .port = static_cast<std::uint16_t>(server.port()), .name = "Stand-in"};
    WorkingFolder::write("config.cfg",
                         "Stand-in\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\n");

    // The window bans the first player for an hour, and closes.
    Text address;
    std::int64_t banId = 0;
    ASSERT_NO_FATAL_FAILURE(BanForAnHourInTheWindow(
        where, registerFile, Text::FromBytes(kServicePassword), address, banId));
    ASSERT_EQ(ServerBans(server.port()).size(), 1u);
    MoveBansBack(registerFile, 61min);

    WriteOwnerOnly("passwords",
                   "127.0.0.1:" + std::to_string(server.port()) + ":" + kServicePassword + "\n");
    WriteOwnerOnly("watch.conf",
                   "[servers]\nlist = config.cfg\ninterval = 3\n"
                   "[register]\nfile = register.sqlite\n");
    QProcess watch;
    watch.start(
        QStringLiteral(ZB_WATCH_EXECUTABLE),
        {QStringLiteral("--config"), QString::fromStdString(folder.path() + "/watch.conf")});
    ASSERT_TRUE(watch.waitForStarted(kPollMs));
    reg::PlayerRegister reader(registerFile);
    const bool lifted = QTest::qWaitFor(
        [&] {
            const std::optional<reg::BanRecord> ban = reader.ban(banId);
            return ban && ban->state == reg::BanState::Lifted;
        },
        kLiftMs);
    watch.terminate();
    ASSERT_TRUE(watch.waitForFinished(kPollMs));
    const std::string log = watch.readAllStandardError().toStdString();
    ASSERT_TRUE(lifted) << log;
    EXPECT_EQ(watch.exitCode(), 0) << log;

    EXPECT_TRUE(ServerBans(server.port()).empty()) << "the stand-in still bans " << address;
    const std::optional<reg::BanRecord> ban = reader.ban(banId);
    ASSERT_TRUE(ban);
    EXPECT_EQ(ban->liftedHow, reg::kLiftedExpired);
    const std::vector<reg::ActionRecord> unbans = reader.actions("", "sv unban");
    ASSERT_EQ(unbans.size(), 1u) << "one unban, with the number the server listed";
    EXPECT_EQ(unbans[0].action.command, "sv unban 1");
    EXPECT_EQ(unbans[0].action.who, "zorbalin-watch") << "the service's doing, not a user's";
    EXPECT_TRUE(reader.holdBanLease(where, "zorbalin 1@test", reg::WallClock::now(), 60s))
        << "the service gave its lease back when it stopped";
    EXPECT_TRUE(
        std::filesystem::is_directory(std::filesystem::path(folder.path()) / "register.journal"))
        << "the answered polls are journalled";
    EXPECT_NE(log.find("msg=ban_lifted"), std::string::npos) << log;

    // Neither the log nor anything the service wrote holds the password:
    // the register and its -wal, the state, the journal.
    EXPECT_EQ(log.find(kServicePassword), std::string::npos) << log;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (entry.is_regular_file() && entry.path().filename() != "passwords") {
            EXPECT_EQ(FileBytes(entry.path()).find(kServicePassword), std::string::npos)
                << entry.path();
        }
    }
}

}  // namespace
