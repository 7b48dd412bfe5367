// zorbalin-query run as a script runs it, against stand-in servers on
// 127.0.0.1: what it prints for an answer, and how it ends when there is
// none or one that cannot be read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <vector>

#include "base/IntegerText.h"
#include "cli/ProgramRun.h"
#include "standin/StandinServer.h"
#include "status/StatusPresentation.h"
#include "status/StatusReply.h"
#include "support/StatusReplyBuilder.h"
#include "support/WorkingFolder.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// Only a failing test waits this long for a datagram to arrive.
constexpr auto kArrives = 10s;

// Reads one line as one JSON object. A line that is something else fails the test but still gives
// back an object, an empty one, so the lookups that follow find defaults instead of crashing.
QJsonObject JsonLine(const std::string& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    EXPECT_TRUE(document.isObject()) << line;
    return document.object();
}

// A Text holds Windows-1250 bytes and JSON strings arrive as Unicode, so the two can be compared
// only after this conversion.
QString Unicode(const Text& text) {
    return Utf8(cp1250::ToUtf8(text));
}

// The one status reply the stand-in sent, as the window decodes it.
struct Decoded {
    ServerStatus status;
    PlayerTable players;
    // How many slots of the table the reply filled; the tests look no further than this.
    int listed = 0;
};
// Takes the reply bytes from the server's record and decodes them with the window's own decoder,
// so program and window are compared on the very same reply. Asking a second time could give
// another answer, for instance another time on the map. The server must have had exactly one
// query.
Decoded DecodeWhatWasSent(const standin::StandinServer& server) {
    // The stand-in writes its record after replying, so the program may
    // have ended before it.
    server.waitForReceived(1, kArrives);
    const std::vector<standin::ReceivedDatagram> record = server.received();
    Decoded decoded;
    EXPECT_EQ(record.size(), 1u);
    // Repeats the check above as a condition, because EXPECT_EQ does not stop the function and
    // record[0] needs an element.
    if (record.size() != 1 || record[0].replies.size() != 1) {
        ADD_FAILURE() << "not one status reply";
        return decoded;
    }
    std::vector<Text> elements;
    decoded.status = DecodeStatusReply(record[0].replies[0], elements, decoded.players);
    decoded.listed = ListedSlots(decoded.status);
    return decoded;
}

// A server with every slot of the window's table taken, nicks with Polish
// letters, markup characters and control characters among them.
void FillUp(standin::StandinServer& server) {
    server.withGame([](standin::GameState& game) {
        // Has to come before the players are added: the limit is what makes addPlayer refuse in
        // the end and the loop below stop.
        game.setMaxPlayers(kPlayerSlots);
        // The nick holds the escape sequence that turns a terminal's text red, so the tests can
        // see what becomes of a control character.
        game.addPlayer(PL("Zły\x1b[31mCzerwony"));
        // Adding is the loop's condition and the body stays empty: Gracz-ż0, Gracz-ż1 and so on,
        // until addPlayer returns a negative number.
        for (int n = 0; game.addPlayer(PL("Gracz-ż") + IntToText(n)) >= 0; ++n) {
        }
        return 0;
    });
}

TEST(QueryProgram, JsonOfAFullServerIsTheWindowsDecodingOfTheSameReply) {
    standin::StandinServer server;
    server.start();
    FillUp(server);

    ProgramRun query(ZB_QUERY_EXECUTABLE,
                     {QStringLiteral("--json"), LoopbackServer(server.port())});
    ASSERT_EQ(query.exitStatus(), 0) << query.err();
    EXPECT_EQ(query.err(), "");
    // Fatal, since the line is taken by index next.
    ASSERT_EQ(query.outLines().size(), 1u) << "one object, on one line";
    const QJsonObject json = JsonLine(query.outLines()[0]);
    const Decoded window = DecodeWhatWasSent(server);
    // Makes sure that the reply really was a full one; with fewer players the loop below would
    // pass while checking less.
    ASSERT_EQ(window.listed, kPlayerSlots);

    // The default of -1 keeps a missing key from passing for status 0.
    EXPECT_EQ(json[QStringLiteral("status")].toInt(-1), 0);
    EXPECT_TRUE(json[QStringLiteral("error")].isNull());
    const QJsonObject asked = json[QStringLiteral("server")].toObject();
    EXPECT_EQ(asked[QStringLiteral("host")].toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(asked[QStringLiteral("port")].toInt(), server.port());
    // Null because the server was given as an argument; only an entry of a list brings a name.
    EXPECT_TRUE(asked[QStringLiteral("name")].isNull());

    const ServerStatus& s = window.status;
    const QJsonObject settings = json[QStringLiteral("settings")].toObject();
    EXPECT_EQ(settings[QStringLiteral("name")].toString(), Unicode(s.reportedName));
    // What the server says of itself, kept as text, unlike the number above, which is the port
    // that was asked.
    EXPECT_EQ(settings[QStringLiteral("port")].toString(), Unicode(s.reportedPort));
    EXPECT_EQ(settings[QStringLiteral("map")].toString(), Unicode(s.mapName));
    EXPECT_EQ(settings[QStringLiteral("gameType")].toString(), Unicode(s.gameType));
    EXPECT_EQ(settings[QStringLiteral("playerCount")].toInt(-1), s.playerCount);
    EXPECT_EQ(settings[QStringLiteral("maxPlayers")].toInt(-1), s.maxPlayers);
    EXPECT_EQ(settings[QStringLiteral("timeOnMap")].toString(), Unicode(s.timeOnMap));
    // The server says yes as "TAK", and JSON must hold a boolean. Comparing whole QJsonValues
    // checks the type too, so a string "TAK" would fail.
    EXPECT_EQ(settings[QStringLiteral("autoTeamBalance")], QJsonValue(s.autoTeamBalance == "TAK"));
    EXPECT_EQ(settings[QStringLiteral("dedicated")], QJsonValue(s.dedicated == "TAK"));
    EXPECT_EQ(settings[QStringLiteral("passwordProtected")],
              QJsonValue(s.passwordProtected == "TAK"));
    const QJsonObject rounds = json[QStringLiteral("roundsWon")].toObject();
    EXPECT_EQ(rounds[QStringLiteral("igi")].toString(), Unicode(s.igiRoundsWon));
    EXPECT_EQ(rounds[QStringLiteral("consp")].toString(), Unicode(s.conspRoundsWon));

    const QJsonArray players = json[QStringLiteral("players")].toArray();
    ASSERT_EQ(players.size(), window.listed);
    for (int g = 0; g < window.listed; ++g) {
        const PlayerSlot& slot = window.players[static_cast<std::size_t>(g)];
        const QJsonObject p = players[g].toObject();
        // The id is a number in JSON and text in the slot, so it is turned back into text here. A
        // missing id becomes "-1" and matches no proper one. The other fields stay strings on both
        // sides.
        EXPECT_EQ(QString::number(p[QStringLiteral("id")].toInt(-1)), Unicode(slot.id)) << g;
        EXPECT_EQ(p[QStringLiteral("nick")].toString(), Unicode(slot.nick)) << g;
        EXPECT_EQ(p[QStringLiteral("kills")].toString(), Unicode(slot.kills)) << g;
        EXPECT_EQ(p[QStringLiteral("deaths")].toString(), Unicode(slot.deaths)) << g;
        EXPECT_EQ(p[QStringLiteral("ping")].toString(), Unicode(slot.ping)) << g;
        EXPECT_EQ(p[QStringLiteral("team")].toString(), Unicode(slot.team)) << g;
    }
    // Looked up by the end of the nick, so that the player is found even if the control character
    // was changed, and the comparison below can show how.
    const auto coloured = std::find_if(players.begin(), players.end(), [](const QJsonValue& p) {
        return p[QStringLiteral("nick")].toString().endsWith(QStringLiteral("Czerwony"));
    });
    ASSERT_NE(coloured, players.end());
    EXPECT_EQ((*coloured)[QStringLiteral("nick")].toString(),
              QString::fromUtf8("Zły\x1b[31mCzerwony"))
        << "JSON keeps a nick whole, control characters included";
}

TEST(QueryProgram, TextShowsTheWindowsLinesAndEachTeamInTheServersOrder) {
    standin::StandinServer server;
    server.start();
    FillUp(server);

    ProgramRun query(ZB_QUERY_EXECUTABLE, {LoopbackServer(server.port())});
    ASSERT_EQ(query.exitStatus(), 0) << query.err();
    const std::vector<std::string> lines = query.outLines();
    const Decoded window = DecodeWhatWasSent(server);

    const std::vector<Text> info = ServerInfoLines(window.status);
    // Keeps lines[i] in range below, and asks for something after the information lines.
    ASSERT_GT(lines.size(), info.size());
    for (std::size_t i = 0; i < info.size(); ++i) {
        EXPECT_EQ(lines[i], cp1250::ToUtf8(info[i]));
    }
    // Each team under its caption, a title row, then a row per player that
    // starts with the id and holds the nick, in the server's order.
    const TeamPlayers teams = PlayersByTeam(window.players, window.listed);
    for (const auto& [caption, team] :
         {std::pair{IgiRoundsWonCaption(window.status), teams.igi},
          std::pair{ConspRoundsWonCaption(window.status), teams.consp}}) {
        const auto at = std::find(lines.begin(), lines.end(), cp1250::ToUtf8(caption));
        ASSERT_NE(at, lines.end()) << caption;
        // From the caption on there must be the caption, the title row and a row per player. For a
        // team of 3 that is 5 lines, and 5 > 3 + 1 holds; with 4 lines the last row would be read
        // past the end.
        ASSERT_GT(lines.end() - at, static_cast<std::ptrdiff_t>(team.size() + 1)) << caption;
        EXPECT_THAT(*(at + 1), ::testing::StartsWith("ID  "));
        for (std::size_t k = 0; k < team.size(); ++k) {
            const std::string& row = *(at + 2 + static_cast<std::ptrdiff_t>(k));
            // The space after the id matters: without it the row of player 10 would pass for
            // player 1.
            EXPECT_THAT(row, ::testing::StartsWith((team[k]->id + " ").bytes())) << row;
            // The one nick that the text output changes: its escape character comes out as a
            // space, and what followed stays as plain characters.
            const Text nick = team[k]->nick == PL("Zły\x1b[31mCzerwony")
                                  ? PL("Zły [31mCzerwony")  // nothing reaches the terminal raw
                                  : team[k]->nick;
            EXPECT_THAT(row, HasSubstr(cp1250::ToUtf8(nick))) << row;
        }
    }
}

// A way to spoil the server's answer, applied once it is running, with the exit status and the
// reason that must follow.
struct FailureCase {
    const char* what;
    std::function<void(standin::StandinServer&)> arrange;
    int exitStatus;
    const char* says;
};

TEST(QueryProgram, NoAnswerOrOneThatCannotBeReadEndsWithItsStatusAndSaysWhy) {
    const std::vector<FailureCase> cases = {
        {"silent", [](auto& s) { s.setSilent(true); }, 1, "no answer within 200 ms"},
        {"stopped", [](auto& s) { s.stop(); }, 2, "port unreachable"},
        {"garbage", [](auto& s) { s.setStatusOverride(Text("HTTP/1.1 400 Bad Request")); }, 4,
         "the reply is not a readable status reply"},
        {"too short to be an answer", [](auto& s) { s.setStatusOverride(Text("\\final\\")); }, 4,
         "the reply of 7 bytes is too short to be a status reply"},
        {"oversize datagram", [](auto& s) { s.setStatusOverride(Text(9000, 'x')); }, 4,
         "the reply is longer than 8192 bytes"},
        {"more players counted than sent",
         [](auto& s) {
             s.setStatusOverride(StatusReplyBuilder().addPlayers(3).countSays("4").build());
         },
         4, "the reply is not a readable status reply"},
        {"a player count that is no number",
         [](auto& s) {
             // A lenient parser would read "3a" as 3, which is just the number of players sent, so
             // only a strict one refuses this reply.
             s.setStatusOverride(StatusReplyBuilder().addPlayers(3).countSays("3a").build());
         },
         4, "the reply is not a readable status reply"},
    };
    for (const FailureCase& c : cases) {
        // A fresh server for each case, because arrange leaves it silent, stopped or with a false
        // reply.
        standin::StandinServer server;
        server.start();
        c.arrange(server);
        // The short timeout keeps the silent case quick, and its message quotes the same 200 ms.
        ProgramRun query(ZB_QUERY_EXECUTABLE, {QStringLiteral("--timeout"), QStringLiteral("200"),
                                               LoopbackServer(server.port())});
        EXPECT_EQ(query.exitStatus(), c.exitStatus) << c.what;
        EXPECT_EQ(query.out(), "") << c.what;
        // Standard error names the server before the reason, so a script that asks several can
        // tell which one failed.
        EXPECT_THAT(
            query.err(),
            HasSubstr("zorbalin-query: 127.0.0.1:" + std::to_string(server.port()) + ": " + c.says))
            << c.what;
    }
}

TEST(QueryProgram, RetriesAskAgainWhileNoAnswerComes) {
    standin::StandinServer server;
    server.start();
    server.setSilent(true);
    // Two retries come on top of the first query, which makes the 3 in the message and in the
    // server's count.
    ProgramRun query(ZB_QUERY_EXECUTABLE, {QStringLiteral("--timeout"), QStringLiteral("100"),
                                           QStringLiteral("--retries"), QStringLiteral("2"),
                                           LoopbackServer(server.port())});
    EXPECT_EQ(query.exitStatus(), 1);
    EXPECT_THAT(query.err(), HasSubstr("no answer within 100 ms to any of 3 queries"));
    EXPECT_TRUE(server.waitForReceived(3, kArrives));
    // The wait above is content with three or more; this rules out a fourth.
    EXPECT_EQ(server.receivedCount(), 3u);
}

// The second server is asked only while the first one's wait is still
// running: one at a time, the first would have to time out first.
TEST(QueryProgram, ServersAreAskedAtOnceAndReportedInTheOrderGiven) {
    standin::StandinServer slow;
    standin::StandinServer quick;
    standin::StandinServer stopped;
    for (standin::StandinServer* s : {&slow, &quick, &stopped}) {
        s->start();
    }
    slow.setSilent(true);
    // Started first and then stopped, so that its port is a real number with nobody listening any
    // more.
    stopped.stop();
    WorkingFolder folder;
    WorkingFolder::write("config.cfg",
                         "Quick\r\n127.0.0.1\r\n" + std::to_string(quick.port()) + "\r\n");

    // The list comes first on the command line, as options must, and is
    // still reported after the arguments.
    ProgramRun query(
        ZB_QUERY_EXECUTABLE,
        {QStringLiteral("--json"), QStringLiteral("--timeout"), QStringLiteral("60000"),
         QStringLiteral("--list"), Utf8(folder.path() + "/config.cfg"), LoopbackServer(slow.port()),
         LoopbackServer(stopped.port())});
    // The program is still running here: ProgramRun waits for its start only. With a timeout of 60
    // s the slow server's wait cannot have ended within the 10 s allowed for the quick one to be
    // asked.
    ASSERT_TRUE(slow.waitForReceived(1, kArrives));
    ASSERT_TRUE(quick.waitForReceived(1, kArrives)) << "the servers are asked one at a time";
    // Lets the slow server answer at last. It must come after the wait above, as there is no
    // sender to reply to before a query has arrived, and without it the program would outlast the
    // bound in exitStatus().
    ASSERT_TRUE(slow.sendToLastSender(slow.statusReply()));

    // The three end with 0, 2 and 0, and the program reports the highest.
    EXPECT_EQ(query.exitStatus(), 2) << "the worst of them";
    const std::vector<std::string> lines = query.outLines();
    ASSERT_EQ(lines.size(), 3u) << query.out();
    // Arguments first, then the list. The quick server answered before the slow one and still
    // comes last, so the order is not that of the replies.
    const std::vector<std::pair<std::uint16_t, int>> expected = {
        {slow.port(), 0}, {stopped.port(), 2}, {quick.port(), 0}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QJsonObject json = JsonLine(lines[i]);
        EXPECT_EQ(json[QStringLiteral("server")][QStringLiteral("port")].toInt(),
                  expected[i].first);
        EXPECT_EQ(json[QStringLiteral("status")].toInt(-1), expected[i].second);
        // A line has either players or an error, never both: the array goes with status 0, the
        // string with another status.
        EXPECT_EQ(json[QStringLiteral("players")].isArray(), expected[i].second == 0);
        EXPECT_EQ(json[QStringLiteral("error")].isString(), expected[i].second != 0);
    }
    EXPECT_EQ(JsonLine(lines[2])[QStringLiteral("server")][QStringLiteral("name")].toString(),
              QStringLiteral("Quick"));
    EXPECT_THAT(query.err(),
                HasSubstr(":" + std::to_string(stopped.port()) + ": port unreachable"));
}

TEST(QueryProgram, BadUsageEndsWith64BeforeAnythingIsSent) {
    standin::StandinServer server;
    server.start();
    const QString port = QString::number(server.port());
    // 0 and 65536 lie just outside the valid ports 1 to 65535. Where a case is about something
    // else it names the live server's port, so that a query sent by mistake would be counted
    // below.
    const std::vector<QStringList> cases = {
        {},
        {QStringLiteral("127.0.0.1:0")},
        {QStringLiteral("127.0.0.1:65536")},
        {QStringLiteral(":") + port},
        {QStringLiteral("127.0.0.1:port")},
        {QStringLiteral("--timeout"), QStringLiteral("0"), QStringLiteral("127.0.0.1:") + port},
        {QStringLiteral("--retries"), QStringLiteral("-1"), QStringLiteral("127.0.0.1:") + port},
        {QStringLiteral("--verbose"), QStringLiteral("127.0.0.1:") + port},
        {QStringLiteral("127.0.0.1:") + port, QStringLiteral("--list"),
         QStringLiteral("/nonexistent/config.cfg")},
    };
    for (const QStringList& arguments : cases) {
        ProgramRun query(ZB_QUERY_EXECUTABLE, arguments);
        const std::string shown = arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(query.exitStatus(), 64) << shown;
        EXPECT_EQ(query.out(), "") << shown;
        // The hint to the help marks these as mistakes on the command line.
        EXPECT_THAT(query.err(), HasSubstr("Try 'zorbalin-query --help'")) << shown;
    }
    EXPECT_EQ(server.receivedCount(), 0u);

    // An address that can name no destination is found out when sending.
    ProgramRun unusable(ZB_QUERY_EXECUTABLE, {QStringLiteral("0.0.0.0:") + port});
    // Same status as bad usage, though this address has the right form and passes the first
    // checks.
    EXPECT_EQ(unusable.exitStatus(), 64);
    EXPECT_THAT(unusable.err(), HasSubstr("not a valid server address"));
}

// Options end at the first server, so that text passed on from elsewhere
// cannot name a list to read; "--" ends them too.
TEST(QueryProgram, AnOptionAfterAServerIsTakenForAServerAndRefused) {
    standin::StandinServer server;
    server.start();
    WorkingFolder folder;
    // The port is deliberately no number: if the list were read, the complaint about it would
    // quote the entry's name, and that is what the test looks for.
    WorkingFolder::write("private.cfg", "Private line\r\nsecret-host\r\nnot a port\r\n");
    const QString target = LoopbackServer(server.port());
    // Both ways to write the option, in one argument and in two.
    for (const QStringList& arguments :
         {QStringList{target, QStringLiteral("--list=private.cfg")},
          QStringList{target, QStringLiteral("--list"), QStringLiteral("private.cfg")}}) {
        ProgramRun query(ZB_QUERY_EXECUTABLE, arguments);
        const std::string shown = arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(query.exitStatus(), 64) << shown;
        EXPECT_THAT(query.err(), HasSubstr("cannot begin with '-'")) << shown;
        EXPECT_THAT(query.err(), Not(HasSubstr("Private line"))) << shown;
    }
    // The first argument is a good server, yet it was not asked: one bad argument stops the run
    // before anything is sent.
    EXPECT_EQ(server.receivedCount(), 0u);

    // After "--" the server must still be taken as one and answered with its single line.
    ProgramRun query(ZB_QUERY_EXECUTABLE, {QStringLiteral("--json"), QStringLiteral("--"), target});
    EXPECT_EQ(query.exitStatus(), 0) << query.err();
    EXPECT_EQ(query.outLines().size(), 1u);
}

// JSON itself escapes only the C0 controls; DEL and the C1 controls (which
// five bytes of the code page stand for) are escaped too, so that a script
// that prints a nick from it cannot be made to send them to a terminal.
TEST(QueryProgram, JsonEscapesDelAndTheC1Controls) {
    standin::StandinServer server;
    server.start();
    // The raw bytes go in through Text and not PL, as 0x81 and 0x90 are meant as bytes of the code
    // page and are no UTF-8. The tail, ESC [2J, clears a terminal's screen.
    const Text nick = PL("Zły") + Text("\x7F\x81\x90-\x1B[2J");
    server.withGame([&nick](standin::GameState& game) { return game.addPlayer(nick); });

    ProgramRun query(ZB_QUERY_EXECUTABLE,
                     {QStringLiteral("--json"), LoopbackServer(server.port())});
    ASSERT_EQ(query.exitStatus(), 0) << query.err();
    const std::string line = query.out();
    EXPECT_THAT(line, HasSubstr("Zły\\u007f\\u0081\\u0090-\\u001b[2J"));
    // Searched in the raw output, since a JSON parser accepts an unescaped DEL or C1 control and
    // would not notice it. In UTF-8 U+0081 is C2 81 and U+0090 is C2 90, hence the two-byte
    // strings.
    for (const std::string raw : {"\x7F", "\xC2\x81", "\xC2\x90", "\x1B"}) {
        EXPECT_EQ(line.find(raw), std::string::npos) << "a raw control character is left";
    }
    const QJsonArray players =
        JsonLine(query.outLines().at(0))[QStringLiteral("players")].toArray();
    // Only the start of the nick is used to find the player, so a wrongly escaped rest shows in
    // the comparison and not as a missing player.
    const auto found = std::find_if(players.begin(), players.end(), [](const QJsonValue& p) {
        return p[QStringLiteral("nick")].toString().startsWith(QString::fromUtf8("Zły"));
    });
    // Fatal, because the iterator is dereferenced next.
    ASSERT_NE(found, players.end());
    EXPECT_EQ((*found)[QStringLiteral("nick")].toString(),
              QString::fromUtf8("Zły\u007F\u0081\u0090-\u001B[2J"))
        << "the escapes read back as the nick the server sent";
}

}  // namespace
