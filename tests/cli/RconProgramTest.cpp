// zorbalin-rcon run as a script runs it, against a stand-in server on
// 127.0.0.1: the login, the commands and their replies, and where the
// password may come from.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "admin/AdminReplies.h"
#include "cli/ProgramRun.h"
#include "standin/StandinServer.h"
#include "support/LoopbackPeer.h"
#include "support/WorkingFolder.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test starts zorbalin-rcon as a process, waits for its exit status and compares two views of
// the run: what the program printed and which datagrams the server recorded. The fixture owns a
// live StandinServer, and run() adds a 200 ms time-out and the password variable, so most tests
// differ only in arguments and password. Tests that need an exact environment, or a peer that
// misbehaves, build ProgramRun themselves. Since the record can lag behind the program's exit,
// tests read it through ReceivedBytes(), giving the number of datagrams they expect.
const char kPassword[] = "Tajne-hasło";
const QString kPasswordVariable = QStringLiteral("ZORBALIN_RCON_PASSWORD");

// The stand-in records a datagram after its replies have gone out, so a
// program that ends on its last answer may end before the record has it.
std::vector<Text> ReceivedBytes(const standin::StandinServer& server, std::size_t atLeast) {
    // Running out of the ten seconds is not reported here; the caller then compares a short list,
    // and that comparison fails.
    server.waitForReceived(atLeast, std::chrono::seconds(10));
    std::vector<Text> bytes;
    for (const standin::ReceivedDatagram& d : server.received()) {
        bytes.push_back(d.bytes);
    }
    return bytes;
}

class RconProgramTest : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, so target() has to ask the running server which one
    // it got.
    RconProgramTest() : m_server({.port = 0, .password = PL(kPassword), .seed = 1}) {
        m_server.start();
    }

    QString target() const { return LoopbackServer(m_server.port()); }

    // The program with the password in the environment, as a cron job runs it.
    std::unique_ptr<ProgramRun> run(QStringList arguments, const char* password = kPassword) {
        // Prepending reverses the order: the value goes in first so that the list begins with
        // --timeout 200. Both must stand before the server, because options end there.
        arguments.prepend(QStringLiteral("200"));
        arguments.prepend(QStringLiteral("--timeout"));
        return std::make_unique<ProgramRun>(
            ZB_RCON_EXECUTABLE, arguments,
            std::vector{std::pair{kPasswordVariable, QString::fromUtf8(password)}});
    }

    standin::StandinServer m_server;
};

TEST_F(RconProgramTest, LogsInSendsEachCommandAndPrintsEveryRepliesContentOnALine) {
    auto rcon = run({target(), QStringLiteral("sv listmaps"),
                     QStringLiteral("lo announce (\"Cześć ☃ wszystkim\")")});
    ASSERT_EQ(rcon->exitStatus(), 0) << rcon->err();
    EXPECT_EQ(rcon->err(), "");

    // On the wire in Windows-1250; what the code page lacks is a "?".
    EXPECT_THAT(ReceivedBytes(m_server, 3),
                ElementsAre(PL("/Tajne-hasło"), "/sv listmaps",
                            PL("/lo announce (\"Cześć ? wszystkim\")")));
    std::vector<std::string> contents;
    const std::vector<standin::ReceivedDatagram> record = m_server.received();
    // Entry 0 is the login, whose replies the program does not print, so the expected output
    // starts with the replies to the first command.
    for (std::size_t i = 1; i < record.size(); ++i) {
        for (const Text& reply : record[i].replies) {
            contents.push_back(cp1250::ToUtf8(StripReplyFraming(reply)));
        }
    }
    EXPECT_EQ(rcon->outLines(), contents);
    // The snowman was already a "?" when it was sent, so the server's echo brings back the "?",
    // while the Polish letters survive the way there and back.
    EXPECT_EQ(rcon->outLines().back(), "Announced: Cześć ? wszystkim");
}

TEST_F(RconProgramTest, ARefusedLoginEndsWith3AndSendsNoCommand) {
    // Only the last letter but one differs, a plain l for ł, so this also shows that the letter is
    // not flattened to ASCII on either side.
    auto rcon = run({target(), QStringLiteral("sv restart")}, "Tajne-haslo");
    EXPECT_EQ(rcon->exitStatus(), 3);
    EXPECT_EQ(rcon->out(), "");
    EXPECT_THAT(rcon->err(), HasSubstr("login refused"));
    // Both the right and the refused password begin with "Tajne", so this one check covers either
    // of them leaking into the message.
    EXPECT_THAT(rcon->err(), Not(HasSubstr("Tajne"))) << "the password is never printed";
    EXPECT_THAT(ReceivedBytes(m_server, 1), ElementsAre("/Tajne-haslo"));
}

TEST_F(RconProgramTest, NoAnswerToTheLoginIs1AndAStoppedServer2) {
    const std::vector<std::tuple<const char*, std::function<void()>, int, const char*>> cases = {
        {"silent", [this] { m_server.setSilent(true); }, 1, "no answer to the login within 200 ms"},
        {"stopped", [this] { m_server.stop(); }, 2, "port unreachable"},
    };
    // The cases share one server and build on each other: it is silent first and stopped second.
    // The final count of 1 relies on that order, as the silent server still records the login and
    // the stopped one records nothing.
    for (const auto& [what, arrange, status, says] : cases) {
        arrange();
        auto rcon = run({target(), QStringLiteral("sv restart")});
        EXPECT_EQ(rcon->exitStatus(), status) << what;
        EXPECT_THAT(rcon->err(), HasSubstr(says)) << what;
    }
    EXPECT_EQ(m_server.receivedCount(), 1u) << "the login alone reached the silent server";
}

TEST_F(RconProgramTest, ThePasswordFileWinsOverTheEnvironmentAndGivesItsFirstLine) {
    WorkingFolder folder;
    const std::string file = folder.path() + "/password";
    // The first line ends in CR LF. The login is compared byte for byte below, so a carriage
    // return left on the password would fail the test.
    WorkingFolder::write(file, std::string(kPassword) + "\r\nsecond line\r\n");
    // The environment holds a wrong password, which would end in status 3; status 0 therefore
    // proves that the file was used.
    auto rcon = run({QStringLiteral("--password-file"), Utf8(file), target()}, "something else");
    EXPECT_EQ(rcon->exitStatus(), 0) << rcon->err();
    EXPECT_THAT(ReceivedBytes(m_server, 1), ElementsAre(PL("/Tajne-hasło")));
    EXPECT_EQ(rcon->out(), "") << "a login alone prints nothing";
}

TEST_F(RconProgramTest, BadUsageOrNoPasswordEndsWith64BeforeAnythingIsSent) {
    WorkingFolder folder;
    WorkingFolder::write("empty", "\r\n");
    // The first five cases give no usable password: none at all, an empty one, a file with an
    // empty first line, a missing file, and one passed as --password. The last three have the
    // right password in the environment, so the arguments alone are at fault: no server, port 0,
    // and an empty command.
    const std::vector<std::pair<QStringList, std::vector<std::pair<QString, QString>>>> cases = {
        {{target(), QStringLiteral("help")}, {}},
        {{target(), QStringLiteral("help")}, {{kPasswordVariable, QString()}}},
        {{QStringLiteral("--password-file"), QStringLiteral("empty"), target()}, {}},
        {{QStringLiteral("--password-file"), QStringLiteral("missing"), target()}, {}},
        {{QStringLiteral("--password"), QString::fromUtf8(kPassword), target()}, {}},
        {{}, {{kPasswordVariable, QString::fromUtf8(kPassword)}}},
        {{QStringLiteral("127.0.0.1:0"), QStringLiteral("help")},
         {{kPasswordVariable, QString::fromUtf8(kPassword)}}},
        {{target(), QString()}, {{kPasswordVariable, QString::fromUtf8(kPassword)}}},
    };
    for (const auto& [arguments, environment] : cases) {
        // Started directly and not through run(), which would always add a password to the
        // environment.
        ProgramRun rcon(ZB_RCON_EXECUTABLE, arguments, environment);
        const std::string shown = arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(rcon.exitStatus(), 64) << shown;
        EXPECT_EQ(rcon.out(), "") << shown;
        EXPECT_THAT(rcon.err(), HasSubstr("Try 'zorbalin-rcon --help'")) << shown;
    }
    EXPECT_EQ(m_server.receivedCount(), 0u);
}

// A peer that accepts the login and then never falls silent, as a server
// (or anyone sending from its address) that chatters more often than the
// time-out would: the program must still end, with what it read printed.
TEST(RconProgram, RepliesThatNeverEndAreCutOffWithStatus6AndNoFurtherCommand) {
    LoopbackPeer peer;
    ProgramRun rcon(
        ZB_RCON_EXECUTABLE,
        {QStringLiteral("--timeout"), QStringLiteral("200"), LoopbackServer(peer.port()),
         QStringLiteral("sv listmaps"), QStringLiteral("sv restart")},
        {{kPasswordVariable, QStringLiteral("anything")}});
    const auto login = peer.receive(10s);
    ASSERT_TRUE(login);
    // The command received next shows that the program took these 65 bytes as an accepted login.
    peer.sendTo(login->sourcePort, std::string(65, 'a'));
    const auto command = peer.receive(10s);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->bytes, "/sv listmaps");

    // Written by the test and read by the sending thread, hence atomic.
    std::atomic<bool> ended{false};
    std::thread chatter([&] {
        while (!ended) {
            peer.sendTo(login->sourcePort, std::string(24, 'h') + "chatter" + "tttt");
            // At one datagram about every 2 ms, a quiet spell of 200 ms does not come, so waiting
            // for silence alone would never end the program.
            std::this_thread::sleep_for(2ms);
        }
    });
    // The status is collected while the chatter still runs, so the program has to stop by itself.
    // Nothing between the thread's start and its join may return early, since destroying a
    // joinable thread terminates the whole test run.
    const int status = rcon.exitStatus();
    ended = true;
    chatter.join();

    EXPECT_EQ(status, 6);
    EXPECT_THAT(rcon.err(), HasSubstr("the replies to 'sv listmaps' did not end"));
    const std::vector<std::string> lines = rcon.outLines();
    EXPECT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), ReplyLimits::kMostReplies);
    for (const std::string& line : lines) {
        // Of the 35 bytes in each datagram, the 24 in front and the 4 behind are framing and must
        // not be printed.
        ASSERT_EQ(line, "chatter");
    }
    EXPECT_FALSE(peer.receive(0ms)) << "nothing is sent after the cut";
}

// Options end at the server: what follows is commands, even when it looks
// like an option, as a bot's player-supplied text may; "--" ends them too.
TEST_F(RconProgramTest, WhatFollowsTheServerIsCommandsEvenWhenItLooksLikeAnOption) {
    WorkingFolder folder;
    // Were the option obeyed after the server, the login would carry this text instead of the
    // password and be refused.
    WorkingFolder::write("other", "not the password\n");
    const std::vector<std::pair<QStringList, std::vector<Text>>> cases = {
        {{target(), QStringLiteral("--password-file=other")}, {"/--password-file=other"}},
        {{target(), QStringLiteral("--password-file"), QStringLiteral("other")},
         {"/--password-file", "/other"}},
        {{QStringLiteral("--"), target(), QStringLiteral("--help")}, {"/--help"}},
    };
    for (const auto& [arguments, commands] : cases) {
        // The server's record grows over all cases, so each one notes where its own part starts.
        // With 1, 2 and 1 commands plus a login each, the cases start at 0, 2 and 5. Waiting for
        // the full count below keeps a late datagram from slipping into the next case.
        const std::size_t before = m_server.receivedCount();
        auto rcon = run(arguments);
        const std::string shown = arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(rcon->exitStatus(), 0) << shown << rcon->err();
        std::vector<Text> sent = ReceivedBytes(m_server, before + 1 + commands.size());
        sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
        // Guards front() and begin() + 1 below, which need at least the login to be there.
        ASSERT_FALSE(sent.empty()) << shown;
        EXPECT_EQ(sent.front(), PL("/Tajne-hasło")) << shown;
        EXPECT_EQ(std::vector<Text>(sent.begin() + 1, sent.end()), commands) << shown;
    }
}

}  // namespace
