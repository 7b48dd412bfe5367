// The service's console over the real channel against the stand-in on
// 127.0.0.1: an idle login dropped by the server's console, and
// administration datagrams lost on the way. The stand-in's record, written
// before it answers, is what the console sent.

#include "admin/ServiceConsole.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "base/IntegerText.h"
#include "channel/UdpChannel.h"
#include "standin/StandinServer.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using namespace std::chrono_literals;
using Login = ServiceConsole::Login;

// Both the stand-in's thread and the console read it; only the test moves it.
class TestClock {
public:
    std::function<std::chrono::steady_clock::time_point()> clock() {
        return [this] {
            return std::chrono::steady_clock::time_point(std::chrono::seconds(m_seconds.load()));
        };
    }
    void advance(std::chrono::seconds by) { m_seconds += by.count(); }

private:
    std::atomic<std::int64_t> m_seconds{360000};
};

std::vector<Text> Sent(const standin::StandinServer& server) {
    std::vector<Text> sent;
    for (const standin::ReceivedDatagram& d : server.received()) {
        sent.push_back(d.bytes);
    }
    return sent;
}

std::vector<Text> Command(ServiceConsole& console, const Text& text) {
    std::vector<Text> replies;
    console.command(text, [&](const Text& content) { replies.push_back(content); });
    return replies;
}

TEST(ServiceConsoleLoopback, AnIdleLoginDroppedByTheServerIsMadeAgainOnce) {
    TestClock time;
    standin::StandinServer server(
        {.port = 0, .password = "secret", .seed = 3, .loginIdle = 60s, .clock = time.clock()});
    server.start();
    // A second is far more than the stand-in takes on loopback: silence here
    // is the stand-in's own.
    UdpChannel channel(1000ms);
    ServiceConsole console(channel, "127.0.0.1", server.port(), "secret", time.clock());

    ASSERT_EQ(console.logIn(), Login::Accepted);
    EXPECT_THAT(Command(console, "sv listban"), ElementsAre("Ban list is empty"));

    time.advance(61s);
    const auto players = server.withGame([](standin::GameState& game) { return game.players(); });
    EXPECT_EQ(Command(console, "sv finger").size(), 2 * players.size() + 1);
    EXPECT_TRUE(console.lastAnswered());
    EXPECT_EQ(console.recentRelogins(), 1);
    EXPECT_THAT(Sent(server),
                ElementsAre("/secret", "/sv listban", "/sv finger", "/secret", "/sv finger"));

    server.clearReceived();
    time.advance(61s);
    const Text kick = "sv kick " + IntToText(players.front().id);
    EXPECT_THAT(Command(console, kick), IsEmpty());
    EXPECT_FALSE(console.lastAnswered());
    EXPECT_TRUE(console.loggedIn()) << "logged in again, the kick left to the caller";
    EXPECT_THAT(Sent(server), ElementsAre("/" + kick, "/secret"));
    EXPECT_EQ(console.recentRelogins(), 2);
}

TEST(ServiceConsoleLoopback, LostDatagramsNeverMakeItSendAChangeTwice) {
    standin::StandinServer server(
        {.port = 0, .password = "secret", .seed = 11, .dropAdminPercent = 30});
    server.start();
    TestClock time;
    // Short: every command ends with one receive time-out of silence. A
    // reply later than this is taken for a lost one, which is what the
    // test is about anyway.
    UdpChannel channel(100ms);
    ServiceConsole console(channel, "127.0.0.1", server.port(), "secret", time.clock());

    constexpr int kCommands = 30;
    int listings = 0;
    int unanswered = 0;
    for (int k = 0; k < kCommands; ++k) {
        if (console.login() == Login::Refused) {
            time.advance(ServiceConsole::kRefusalPause);
        }
        Text command;
        switch (k % 3) {
            case 0:
                command = "sv listban";
                ++listings;
                break;
            case 1:
                command = "sv kick " + IntToText(100 + k);
                break;
            default:
                command = "sv unban " + IntToText(100 + k);
                break;
        }
        Command(console, command);
        unanswered += console.lastAnswered() ? 0 : 1;
    }

    std::map<Text, int> times;
    for (const Text& datagram : Sent(server)) {
        ++times[datagram];
    }
    for (const auto& [datagram, count] : times) {
        if (datagram != "/secret" && datagram != "/sv listban") {
            EXPECT_EQ(count, 1) << datagram << " changes the server: never sent twice";
        }
    }
    EXPECT_LE(times["/sv listban"], 2 * listings) << "a read goes out at most twice";
    EXPECT_GT(unanswered, 0);
    EXPECT_GT(console.recentRelogins(), 0);
}

}  // namespace
