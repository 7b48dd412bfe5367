// zorbalin-watch as the administrator, run as a process against stand-in
// servers on 127.0.0.1: with ban_everywhere, an address the register bans on
// one listed server is banned on another it has the password for, once the
// address lookup sees it there.
#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "register/PlayerRegister.h"
#include "standin/StandinServer.h"
#include "support/WorkingFolder.h"

namespace {

using namespace std::chrono_literals;

// Waits for `done`, looking every 50 ms, for at most `bound` (which only a
// failing test reaches).
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

void WriteOwnerOnly(const std::string& name, const std::string& bytes) {
    WorkingFolder::write(name, bytes);
    std::filesystem::permissions(
        name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(WatchAdministration, AnAddressBannedOnOneListedServerIsBannedWhereverTheServiceSeesIt) {
    WorkingFolder folder;
    standin::StandinServer alpha;
    alpha.start();
    standin::StandinServer beta;
    beta.start();
    const Text address = "10.9.8.7";
    beta.withGame([&](standin::GameState& game) { return game.addPlayer("Cheater", -1, address); });
    const reg::RegisterServer alphaServer{
        .host = "127.0.0.1", .port = alpha.port(), .name = "Alpha"};
    const reg::RegisterServer betaServer{.host = "127.0.0.1", .port = beta.port(), .name = "Beta"};
    std::int64_t banId = 0;
    {
        reg::PlayerRegister given(std::filesystem::path("register.sqlite"));
        banId = given.addBan(alphaServer, {.at = reg::WallClock::now(),
                                           .address = address,
                                           .nick = "Cheater",
                                           .playerNumber = 3,
                                           .reason = "wallhack",
                                           .who = "admin",
                                           .limit = reg::BanLimit::Day});
        ASSERT_NE(banId, 0);
    }
    WorkingFolder::write("config.cfg", "Alpha\r\n127.0.0.1\r\n" + std::to_string(alpha.port()) +
                                           "\r\nBeta\r\n127.0.0.1\r\n" +
                                           std::to_string(beta.port()) + "\r\n");
    WriteOwnerOnly("passwords", "127.0.0.1:" + std::to_string(beta.port()) + ":secret\n");
    WriteOwnerOnly("watch.conf",
                   "[servers]\nlist = config.cfg\ninterval = 3\n"
                   "[admin]\nban_everywhere = true\n[register]\nfile = register.sqlite\n");

    QProcess watch;
    watch.start(
        QStringLiteral(ZB_WATCH_EXECUTABLE),
        {QStringLiteral("--config"), QString::fromStdString(folder.path() + "/watch.conf")});
    ASSERT_TRUE(watch.waitForStarted());
    const bool banned = WaitUntil(
        [&] {
            return beta.withGame([&](standin::GameState& game) { return game.isBanned(address); });
        },
        30s);
    watch.terminate();
    ASSERT_TRUE(watch.waitForFinished(15000));
    const std::string log = watch.readAllStandardError().toStdString();
    ASSERT_TRUE(banned) << log;
    EXPECT_FALSE(alpha.withGame([&](standin::GameState& game) { return game.isBanned(address); }))
        << "a server without a password is only watched";

    reg::PlayerRegister reader(std::filesystem::path("register.sqlite"));
    const std::vector<reg::BanRecord> carried = reader.bans(betaServer);
    ASSERT_EQ(carried.size(), 1u) << log;
    EXPECT_EQ(carried[0].address, address);
    EXPECT_EQ(carried[0].carriesBan, banId) << "recorded as carrying out the first server's ban";
    EXPECT_EQ(carried[0].who, "zorbalin-watch");
    EXPECT_EQ(carried[0].until, reader.ban(banId)->until) << "it ends when that one does";
    EXPECT_NE(log.find("msg=ban_carried server=Beta"), std::string::npos) << log;
}

// A register that cannot be made (its folder is a file) stops neither the
// watching nor the administration's logins; the log says it once, not at
// every poll.
TEST(WatchAdministration, ARegisterThatCannotBeWrittenIsToldOnceAndTheWatchingGoesOn) {
    WorkingFolder folder;
    standin::StandinServer alpha;
    alpha.start();
    WorkingFolder::write("not-a-folder", "");
    WorkingFolder::write("config.cfg",
                         "Alpha\r\n127.0.0.1\r\n" + std::to_string(alpha.port()) + "\r\n");
    WriteOwnerOnly("passwords", "127.0.0.1:" + std::to_string(alpha.port()) + ":secret\n");
    WriteOwnerOnly("watch.conf",
                   "[servers]\nlist = config.cfg\ninterval = 3\n"
                   "[register]\nfile = not-a-folder/register.sqlite\n");
    QProcess watch;
    watch.start(
        QStringLiteral(ZB_WATCH_EXECUTABLE),
        {QStringLiteral("--config"), QString::fromStdString(folder.path() + "/watch.conf")});
    ASSERT_TRUE(watch.waitForStarted());
    const auto polls = [&] {
        std::size_t count = 0;
        for (const standin::ReceivedDatagram& datagram : alpha.received()) {
            count += datagram.bytes == "\\status\\" ? 1 : 0;
        }
        return count;
    };
    const bool polled = WaitUntil([&] { return polls() >= 3; }, 30s);
    watch.terminate();
    ASSERT_TRUE(watch.waitForFinished(15000));
    const std::string log = watch.readAllStandardError().toStdString();
    ASSERT_TRUE(polled) << "the watching goes on\n" << log;
    std::size_t told = 0;
    for (std::size_t at = 0; (at = log.find("msg=register ", at)) != std::string::npos; ++at) {
        ++told;
    }
    EXPECT_EQ(told, 1u) << log;
    EXPECT_EQ(watch.exitCode(), 0) << log;
}

}  // namespace
