// The stand-in server over loopback, as the program and the end-to-end tests
// meet it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <regex>

#include "base/IntegerText.h"
#include "standin/ControlPort.h"
#include "standin/StandinServer.h"
#include "tools/standin/LoopbackClient.h"
#include "tools/standin/StatusElements.h"

namespace standin {
namespace {

using namespace std::chrono_literals;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Bound for something that must arrive; only a failing test waits it out.
constexpr auto kArrives = 2000ms;
// How long we listen to conclude that nothing was sent. A wait on the record
// returns only after the replies left, so once it returns, anything the
// server was going to send is already on its way.
constexpr auto kQuiet = 100ms;

// The checks don't stop the caller: a reply with a bad frame marks the test as failed, and Content
// still cuts it by the two fixed lengths.
void ExpectFramed(const Text& reply) {
    EXPECT_TRUE(reply.bytes().starts_with(kReplyHeader)) << reply;
    EXPECT_TRUE(reply.bytes().ends_with(kReplyTrailer)) << reply;
}

Text Content(const Text& reply) {
    ExpectFramed(reply);
    return reply.substr(kReplyHeader.size(),
                        reply.size() - kReplyHeader.size() - kReplyTrailer.size());
}

class StandinServerTest : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, so tests running side by side don't collide. No
    // loginIdle is set here, and with that setting the tests of this fixture send "/sv" commands
    // without logging in first.
    StandinServerTest() : m_server({.port = 0, .password = "secret", .seed = 3}) {
        m_server.start();
        // The client needs the port the system picked, which is there to read only after start().
        // Hence the optional, filled here rather than in the initializer list.
        m_client.emplace(m_server.port());
    }

    // Sends a datagram and collects exactly `count` answers.
    std::vector<Text> exchange(const Text& datagram, std::size_t count) {
        // A surplus reply is not looked for here. It stays in the socket, so a test that must rule
        // one out follows up with receive(kQuiet).
        m_client->send(datagram);
        return m_client->receive(count, kArrives);
    }
    // Everything the server answers to a datagram.
    std::vector<Text> answersTo(const Text& datagram) {
        // The count is read before sending. Read afterwards, it might already include this
        // datagram, and the wait would then be for one that never comes. With 5 recorded, the wait
        // is for the 6th.
        const std::size_t before = m_server.receivedCount();
        m_client->send(datagram);
        EXPECT_TRUE(m_server.waitForReceived(before + 1, kArrives));
        // SIZE_MAX sets no limit on the number of replies, so the quiet time is what ends the
        // collection. Each call therefore costs at least kQuiet; use exchange() where the count is
        // known.
        return m_client->receive(SIZE_MAX, kQuiet);
    }
    Text status() {
        const auto replies = exchange("\\status\\", 1);
        // With no reply the result is an empty text, which splits into a single element. The size
        // checks in the tests then fail before anything is indexed.
        return replies.empty() ? Text() : replies[0];
    }

    // Declared before the client, so the server is built first and destroyed last.
    StandinServer m_server;
    std::optional<LoopbackClient> m_client;  // made once the port is known
};

TEST_F(StandinServerTest, StatusKeysComeInTheGameOrder) {
    // "bwidth" and "maxout" are each listed twice on purpose: the reply repeats them, and leaving
    // out the second pair would shift the positions of the keys after it.
    const std::vector<Text> keys = {
        "gamename", "gamever",    "location",   "hostname",  "hostport",    "mapname",
        "gametype", "numplayers", "maxplayers", "gamemode",  "bwidth",      "maxout",
        "uptime",   "timeleft",   "mapstat",    "timelimit", "autobalance", "teamdamage",
        "sniper",   "bombrepos",  "specmode",   "pingmax",   "plossmax",    "bwidth",
        "maxout",   "dedicated",  "password",   "team_t0",   "team_t1",     "score_t0",
        "score_t1"};
    const auto elements = StatusElements(status());
    // The 31 keys with their values and the empty element 0 make 63 elements, indexes 0 to 62.
    // That is why PlayerBlock(0) is 63.
    ASSERT_GE(elements.size(), 2 * keys.size() + 1);
    EXPECT_EQ(elements[0], "");
    for (std::size_t k = 1; k <= keys.size(); ++k) {
        // Key k, counted from 1, sits at 2k - 1 and its value at 2k: "hostname" is the 4th key, so
        // it is at 7 and its value at 8.
        EXPECT_EQ(elements[2 * k - 1], keys[k - 1]) << "key " << k;
    }
    const std::size_t n = elements.size();
    // The tail is checked from the end because the player blocks before it vary in number. "final"
    // has an empty value, which still takes an element of its own, so the tail is four elements
    // long.
    EXPECT_EQ(elements[n - 4], "final");
    EXPECT_EQ(elements[n - 3], "");
    EXPECT_EQ(elements[n - 2], "queryid");
    EXPECT_TRUE(std::regex_match(elements[n - 1].bytes(), std::regex(R"(\d+\.1)")))
        << elements[n - 1];
}

// The program reads the status reply by element position only; each value
// must sit exactly where it looks.
TEST_F(StandinServerTest, StatusValuesSitAtTheElementsTheProgramReads) {
    // The changes go in before status() is called, so the one reply examined below has them all.
    m_server.withGame([](GameState& game) {
        game.setMap("Redstone");
        game.settings().hostName = PL("Serwer Łódź");
        game.settings().maxPlayers = 32;
        game.settings().autoBalance = false;
        game.settings().passwordProtected = true;
        // These two end up as score_t0 and score_t1, the 30th and 31st keys, so their values are
        // elements 60 and 62. Different numbers are used so that a swap would show.
        game.settings().roundsWonIgi = 7;
        game.settings().roundsWonConsp = 4;
    });
    const auto elements = StatusElements(status());
    const std::size_t players = m_server.withGame([](GameState& g) { return g.players().size(); });
    const struct {
        std::size_t element;
        Text value;
    } expected[] = {
        {8, PL("Serwer Łódź")},
        {10, IntToText(m_server.port())},
        {12, "Redstone"},
        {14, "Objective"},
        {16, IntToText(players)},
        {18, "32"},
        {28, "20:00"},  // a fresh map, no time has passed
        {34, "0"},
        {52, "1"},
        {54, "1"},
        {60, "7"},
        {62, "4"},
    };
    // The highest element read below is 62, so 63 elements are enough.
    ASSERT_GE(elements.size(), 63u);
    for (const auto& e : expected) {
        EXPECT_EQ(elements[e.element], e.value) << "element " << e.element;
    }
}

TEST_F(StandinServerTest, PlayerBlocksFollowInListingOrderKeyedBySlotNumber) {
    const auto players = m_server.withGame([](GameState& g) { return g.players(); });
    const auto elements = StatusElements(status());
    // Ten elements per player after the first 63, then the four of the tail: 11 players would give
    // 63 + 110 + 4 = 177. An exact match also rules out stray elements between the blocks and the
    // tail.
    ASSERT_EQ(elements.size(), PlayerBlock(players.size()) + 4);
    for (std::size_t g = 0; g < players.size(); ++g) {
        const std::size_t b = PlayerBlock(g);
        const SimulatedPlayer& p = players[g];
        // The position g gives the place in the listing, while the number in the keys is the
        // player's id. The two may differ, so neither can be worked out from the other.
        const Text n = IntToText(p.id);
        // Five keys with their values make the ten elements by which PlayerBlock steps from one
        // player to the next.
        const std::vector<Text> block = {"player_" + n, p.nick,
                                         "frags_" + n,  IntToText(p.frags),
                                         "deaths_" + n, IntToText(p.deaths),
                                         "ping_" + n,   IntToText(p.ping),
                                         "team_" + n,   IntToText(p.team)};
        for (std::size_t k = 0; k < block.size(); ++k) {
            EXPECT_EQ(elements[b + k], block[k]) << "player " << g << " element " << b + k;
        }
    }
}

// Leaving frees a slot, the next newcomer takes it and is listed last; the
// program must read ids from the keys, including two-digit ones.
TEST_F(StandinServerTest, IdsStayOutOfOrderAfterALeaveAndARejoin) {
    m_server.withGame([](GameState& game) {
        // Starting from an empty game gives the twelve newcomers the ids 0 to 11. Removing 3 and
        // 10 leaves two free slots, and "back" gets the lower one, 3, while 10 stays unused.
        // Eleven players remain.
        game.clearPlayers();
        for (int k = 0; k < 12; ++k) {
            game.addPlayer("p" + IntToText(k));
        }
        game.removePlayer(3);
        game.removePlayer(10);
        game.addPlayer("back");
    });
    const auto elements = StatusElements(status());
    // PlayerBlock(11) is 173, the end of the eleventh block, so the reads below stay within the
    // reply.
    ASSERT_GE(elements.size(), PlayerBlock(11));
    std::vector<Text> keys;
    for (std::size_t g = 0; g < 11; ++g) {
        keys.push_back(elements[PlayerBlock(g)]);
    }
    EXPECT_EQ(keys, (std::vector<Text>{"player_0", "player_1", "player_2", "player_4", "player_5",
                                       "player_6", "player_7", "player_8", "player_9", "player_11",
                                       "player_3"}));
    EXPECT_EQ(elements[PlayerBlock(10) + 1], "back");
}

TEST_F(StandinServerTest, LoginIsAcceptedOnlyWithTheExactPassword) {
    const struct {
        Text datagram;
        bool accepted;
    } cases[] = {
        {"/secret", true},  {"/wrong", false},   {"/", false},
        {"/SECRET", false}, {"/secret ", false}, {"/ secret", false},
    };
    // The attempts share one client, and the accepted one comes first. The later ones thus also
    // show that an earlier success doesn't let a wrong password through.
    for (const auto& c : cases) {
        const auto replies = exchange(c.datagram, 1);
        ASSERT_EQ(replies.size(), 1u) << c.datagram;
        // The length of the reply is what tells acceptance from refusal here; its text is not
        // compared.
        EXPECT_EQ(replies[0].size() == kAcceptedLoginLength, c.accepted) << c.datagram;
    }
    // exchange() takes one reply per attempt, so a second reply to any of them would leave one
    // over in the socket at the end.
    EXPECT_FALSE(m_client->receive(kQuiet)) << "one reply per login attempt";
}

// Per player a name content, then " <id> <address>" and a line feed; then
// one more content that the program never examines.
TEST_F(StandinServerTest, FingerAnswersTwoContentsPerPlayerAndOneMore) {
    const auto players = m_server.withGame([](GameState& g) { return g.players(); });
    // With 8 players this asks for 17 replies. The quiet check below then rules out an 18th.
    const auto replies = exchange("/sv finger", 2 * players.size() + 1);
    ASSERT_EQ(replies.size(), 2 * players.size() + 1);
    EXPECT_FALSE(m_client->receive(kQuiet));

    // The first group is the id and the second the address with its port. The leading space and
    // the line feed must be there but stay outside the groups.
    const std::regex addressLine(R"( (\d{1,2}) (\d{1,3}(\.\d{1,3}){3}:\d{1,5})\n)");
    for (std::size_t g = 0; g < players.size(); ++g) {
        EXPECT_EQ(Content(replies[2 * g]), players[g].nick);
        // The match keeps iterators into this text, so it needs a named variable that lives until
        // the groups have been compared.
        const Text line = Content(replies[2 * g + 1]);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line.bytes(), match, addressLine)) << line;
        EXPECT_EQ(match[1], IntToText(players[g].id).bytes());
        EXPECT_EQ(match[2], players[g].address.bytes());
    }
    EXPECT_FALSE(Content(replies.back()).empty());
}

TEST_F(StandinServerTest, SomeCommandsAnswerWithSeveralDatagrams) {
    // Where the exact number is fixed, fewest and most are equal. A map listing has one datagram
    // per map of the rotation and two more. An unknown command after a slash still gets one reply.
    const struct {
        Text command;
        std::size_t fewest;
        std::size_t most;
    } cases[] = {
        {"/help", 2, 50},
        {"/sv listmaps", GameState::mapRotation().size() + 2, GameState::mapRotation().size() + 2},
        {"/lo announce (\"Witaj Kowal ;)\")", 1, 1},
        {"/nonsense", 1, 1},
    };
    for (const auto& c : cases) {
        // answersTo() rather than exchange(): a reply too many must be seen as well, and that
        // takes listening until it is quiet.
        const auto replies = answersTo(c.command);
        EXPECT_GE(replies.size(), c.fewest) << c.command;
        EXPECT_LE(replies.size(), c.most) << c.command;
        for (const Text& reply : replies) {
            ExpectFramed(reply);
        }
    }
}

TEST_F(StandinServerTest, SilentServerRecordsButNeverAnswers) {
    m_server.setSilent(true);
    for (const Text datagram : {"\\status\\", "/secret", "/sv finger"}) {
        m_client->send(datagram);
    }
    // Without this wait the silence below would prove nothing, since the server might not have got
    // to the datagrams yet.
    ASSERT_TRUE(m_server.waitForReceived(3, kArrives));
    EXPECT_FALSE(m_client->receive(kQuiet));
    for (const ReceivedDatagram& d : m_server.received()) {
        EXPECT_TRUE(d.silenced);
        EXPECT_TRUE(d.replies.empty());
    }

    m_server.setSilent(false);
    EXPECT_FALSE(status().empty());
}

TEST_F(StandinServerTest, StoppedServerLeavesThePortClosedUntilStartedAgain) {
    ASSERT_FALSE(status().empty());
    const std::uint16_t port = m_server.port();
    m_server.stop();
    EXPECT_FALSE(m_server.running());

    m_client->send("\\status\\");
    int error = 0;
    // A datagram to a closed loopback port is answered by the system with "port unreachable",
    // which the socket reports as ECONNREFUSED. This tells a stopped server from a silent one,
    // which yields nothing but a timeout.
    EXPECT_FALSE(m_client->receive(kArrives, &error));
    EXPECT_EQ(error, ECONNREFUSED);

    m_server.start();
    // The settings ask for port 0, yet a second start must come back on the port of the first. The
    // client was made with that number and goes on using it below.
    EXPECT_EQ(m_server.port(), port);
    EXPECT_FALSE(status().empty());
}

TEST_F(StandinServerTest, RecordKeepsEveryDatagramWithSenderTimeAndReplies) {
    // The length is passed because the text begins with a zero byte, where a plain C string would
    // end. The four bytes are 0x00, 0xFF, a backslash and "x", and they must be recorded
    // unchanged.
    const std::vector<Text> sent = {"\\status\\", Text("\x00\xFF\\x", 4), "hello", "/sv restart"};
    for (const Text& datagram : sent) {
        m_client->send(datagram);
    }
    ASSERT_TRUE(m_server.waitForReceived(sent.size(), kArrives));
    // The opposite check: no fifth datagram turns up, so the wait runs out and returns false.
    EXPECT_FALSE(m_server.waitForReceived(sent.size() + 1, 20ms));

    const auto record = m_server.received();
    ASSERT_EQ(record.size(), sent.size());
    // The status request and the slash command get one reply each. The raw bytes and "hello",
    // which has no leading slash, are recorded but get none.
    const std::vector<std::size_t> replies = {1, 0, 0, 1};
    for (std::size_t k = 0; k < sent.size(); ++k) {
        EXPECT_EQ(record[k].bytes, sent[k]);
        EXPECT_EQ(record[k].sender, "127.0.0.1:" + std::to_string(m_client->localPort()));
        EXPECT_EQ(record[k].replies.size(), replies[k]) << k;
        if (k > 0) {
            // Equal times are allowed, since two datagrams may arrive within one tick of the
            // clock.
            EXPECT_LE(record[k - 1].at, record[k].at);
        }
    }

    m_server.clearReceived();
    // Clearing also resets the count, so later waits count from zero again.
    EXPECT_EQ(m_server.receivedCount(), 0u);
    EXPECT_TRUE(m_server.received().empty());
}

TEST_F(StandinServerTest, AReplyInHandMeansItsDatagramIsRecorded) {
    // Tests read the record as soon as the reply reached them; a reply sent
    // before its datagram was recorded lost that race now and then on a
    // busy machine, so many exchanges give it every chance.
    for (int k = 0; k < 300; ++k) {
        ASSERT_EQ(exchange("\\status\\", 1).size(), 1u) << k;
        // There is deliberately no waitForReceived() here, as waiting would hide the very race
        // this test looks for.
        ASSERT_EQ(m_server.receivedCount(), static_cast<std::size_t>(k + 1)) << k;
        ASSERT_EQ(m_server.received().back().replies.size(), 1u) << k;
    }
}

TEST_F(StandinServerTest, RecordLimitKeepsTheNewestButCountsAll) {
    m_server.setRecordLimit(2);
    for (const Text datagram : {"a", "b", "c"}) {
        m_client->send(datagram);
    }
    // The count goes on past the limit: it reaches 3 although two datagrams are kept. Waiting by
    // count therefore works with any limit.
    ASSERT_TRUE(m_server.waitForReceived(3, kArrives));
    const auto record = m_server.received();
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0].bytes, "b");
    EXPECT_EQ(record[1].bytes, "c");
}

TEST_F(StandinServerTest, OverrideAndUnaskedDatagramsReachTheClient) {
    // The override goes out exactly as given, even though it is no complete status reply. Setting
    // nullopt brings the built reply back.
    m_server.setStatusOverride("\\short");
    EXPECT_EQ(status(), "\\short");
    m_server.setStatusOverride(std::nullopt);
    EXPECT_TRUE(status().starts_with("\\gamename\\"));

    // The status requests above made this client the last sender, so the datagram has somewhere to
    // go.
    ASSERT_TRUE(m_server.sendToLastSender("late"));
    EXPECT_EQ(m_client->receive(kArrives), "late");
}

// A test's change before the answer is what a second client's datagram
// just before would have done: the answer to the very datagram shows it.
TEST_F(StandinServerTest, AChangeBeforeTheAnswerShowsInThatAnswer) {
    m_server.withGame([](GameState& g) {
        for (const char* address : {"10.0.0.1:26001", "10.0.0.2:26001", "10.0.0.3:26001"}) {
            ASSERT_TRUE(g.banPlayer(g.addPlayer(Text("Gracz ") + address, -1, address)));
        }
    });
    // Another administrator's "sv unban 1" lands right before ours.
    std::atomic<int> changes{0};
    m_server.setBeforeAnswer([&](const Text& datagram, GameState& g) {
        // fetch_add returns the old value, so the ban is lifted on the first datagram alone, while
        // the counter still goes up on each call. It is atomic because the server's thread runs
        // the hook while the test reads it.
        if (changes.fetch_add(1) == 0 && datagram == "/sv unban 1") {
            g.unban(1);
        }
    });
    const std::vector<Text> unban = answersTo("/sv unban 1");
    ASSERT_EQ(unban.size(), 1u);
    EXPECT_EQ(Content(unban[0]), "Unbanned 10.0.0.2");
    const std::vector<Text> listing = answersTo("/sv listban");
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(Content(listing[0]), "1: 10.0.0.3");
    EXPECT_EQ(changes.load(), 2) << "the change ran for each datagram";

    // The hook refers to a local variable of this test, while the server is a member of the
    // fixture and outlives it. Taking the hook away ends that tie.
    m_server.setBeforeAnswer(nullptr);
    ASSERT_EQ(answersTo("/sv unban 1").size(), 1u);
    EXPECT_EQ(changes.load(), 2) << "a change taken away still ran";
}

TEST_F(StandinServerTest, StepAdvancesTheClockTheStatusReports) {
    const auto before = StatusElements(status());
    // Ten steps of 6 s make one minute. The uptime, the 13th key with its value at 26, goes up by
    // it, and the time left, the 14th at 28, goes down by it.
    m_server.step(10, 6s);
    const auto after = StatusElements(status());
    ASSERT_GT(before.size(), 28u);
    ASSERT_GT(after.size(), 28u);
    EXPECT_EQ(before[26], "2:13:05");
    EXPECT_EQ(after[26], "2:14:05");
    EXPECT_EQ(before[28], "12:46");
    EXPECT_EQ(after[28], "11:46");
}

// A steady clock the test moves; the server's thread reads it.
class TestClock {
public:
    std::function<std::chrono::steady_clock::time_point()> clock() {
        // The function holds a pointer to this object, so the TestClock must outlive the server
        // using it. The tests declare it first for that reason.
        return [this] {
            return std::chrono::steady_clock::time_point(std::chrono::seconds(m_seconds.load()));
        };
    }
    void advance(std::chrono::seconds by) { m_seconds += by.count(); }

private:
    std::atomic<std::int64_t> m_seconds{360000};
};

// Everything the server answers a client's datagram, once it was handled.
std::vector<Text> AnswersTo(StandinServer& server, LoopbackClient& client, const Text& datagram) {
    // Follows the same order as the fixture's answersTo(), but takes the server and client as
    // arguments, so a test can bring its own settings or a second client.
    const std::size_t before = server.receivedCount();
    client.send(datagram);
    EXPECT_TRUE(server.waitForReceived(before + 1, kArrives));
    return client.receive(SIZE_MAX, kQuiet);
}

bool Present(StandinServer& server, int id) {
    // The lookup is finished inside withGame() and just the yes or no leaves it, so no pointer
    // into the game is kept outside.
    return server.withGame([&](GameState& game) { return game.findPlayer(id) != nullptr; });
}

TEST(StandinIdleLogins, ACommandWithoutALoginIsLostAndAnUnusedLoginForgotten) {
    TestClock time;
    StandinServer server(
        {.port = 0, .password = "secret", .seed = 3, .loginIdle = 60s, .clock = time.clock()});
    server.start();
    LoopbackClient client(server.port());
    LoopbackClient other(server.port());
    const int id = server.withGame([](GameState& game) { return game.players().front().id; });
    const Text kick = "/sv kick " + IntToText(id);

    EXPECT_THAT(AnswersTo(server, client, kick), IsEmpty()) << "never logged in";
    EXPECT_TRUE(Present(server, id)) << "nor carried out";
    // An empty answer could also come from silence or a loss. The record gives the reason.
    EXPECT_TRUE(server.received().back().notLoggedIn);
    EXPECT_THAT(AnswersTo(server, client, "/wrong"), IsEmpty())
        << "a wrong password is a command like any other";

    const auto login = AnswersTo(server, client, "/secret");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].size(), kAcceptedLoginLength);
    // Time line: login at 0 s, use at 59 s, again at 118 s, which is 59 s after the last use but
    // well past 60 s from the login. At 178 s exactly 60 s have gone by unused, and that is
    // already too long.
    time.advance(59s);
    EXPECT_THAT(AnswersTo(server, client, "/sv listban"), SizeIs(1)) << "used within the time";
    EXPECT_THAT(AnswersTo(server, other, "/sv listban"), IsEmpty())
        << "another port of the same machine has not logged in";
    time.advance(59s);
    EXPECT_THAT(AnswersTo(server, client, "/sv listban"), SizeIs(1)) << "each use renews it";
    EXPECT_THAT(AnswersTo(server, client, "\\status\\"), SizeIs(1)) << "no login needed";

    time.advance(60s);
    EXPECT_THAT(AnswersTo(server, client, kick), IsEmpty()) << "unused for the whole time";
    EXPECT_TRUE(Present(server, id));
    // The kick that was just lost must not have renewed the login, or this command would be
    // answered.
    EXPECT_THAT(AnswersTo(server, client, "/sv listban"), IsEmpty()) << "forgotten for good";

    AnswersTo(server, client, "/secret");
    EXPECT_THAT(AnswersTo(server, client, kick), SizeIs(1));
    EXPECT_FALSE(Present(server, id));
}

// What the record says of each datagram: dropped on arrival, or carried out
// with so many replies sent and so many dropped.
struct Fate {
    bool dropped;
    std::size_t sent;
    std::size_t lost;
    // Lets whole vectors of fates be compared with EXPECT_EQ and EXPECT_NE.
    bool operator==(const Fate&) const = default;
};

std::vector<Fate> FatesOf(std::uint32_t seed, const std::vector<Text>& datagrams) {
    StandinServer server({.port = 0, .password = "secret", .seed = seed, .dropAdminPercent = 30});
    server.start();
    LoopbackClient client(server.port());
    for (std::size_t k = 0; k < datagrams.size(); ++k) {
        client.send(datagrams[k]);
        // One datagram at a time keeps the order of handling the same in each run, which comparing
        // the losses of two runs relies on.
        EXPECT_TRUE(server.waitForReceived(k + 1, kArrives));
    }
    std::vector<Fate> fates;
    for (const ReceivedDatagram& d : server.received()) {
        // The replies kept in the record are those that were sent; the lost ones appear as a
        // number.
        fates.push_back({d.dropped, d.replies.size(), d.repliesDropped});
    }
    return fates;
}

TEST(StandinDroppedAdministration, ADroppedCommandIsNotCarriedOutAndRepliesAreLostApart) {
    StandinServer server({.port = 0, .password = "secret", .seed = 5, .dropAdminPercent = 30});
    server.start();
    LoopbackClient client(server.port());
    const auto players = server.withGame([](GameState& game) { return game.players(); });
    // With few players, 30 percent might well hit none of the kicks: for 8 the chance of that is
    // 0.7 to the 8th, about 6 percent. The fixed seed keeps the outcome the same from run to run.
    ASSERT_GE(players.size(), 8u);
    for (std::size_t k = 0; k < players.size(); ++k) {
        client.send("/sv kick " + IntToText(players[k].id));
        ASSERT_TRUE(server.waitForReceived(k + 1, kArrives));
    }
    int dropped = 0;
    const auto record = server.received();
    ASSERT_EQ(record.size(), players.size());
    for (std::size_t k = 0; k < players.size(); ++k) {
        const ReceivedDatagram& d = record[k];
        EXPECT_EQ(Present(server, players[k].id), d.dropped) << "only a dropped kick kicks nobody";
        // A kick that was carried out has one reply, either sent or lost, so the two numbers add
        // up to 1. A dropped kick produced none to lose.
        EXPECT_EQ(d.replies.size() + d.repliesDropped, d.dropped ? 0u : 1u) << k;
        dropped += d.dropped ? 1 : 0;
    }
    // Both kinds must occur, or the loop above would have tested just one side of its conditions.
    EXPECT_GT(dropped, 0);
    EXPECT_LT(dropped, static_cast<int>(players.size()));

    for (std::size_t k = 1; k <= 10; ++k) {
        client.send("\\status\\");
        // The kicks are still in the count, so with 8 players the first status request is the 9th
        // datagram.
        ASSERT_TRUE(server.waitForReceived(players.size() + k, kArrives));
        EXPECT_THAT(server.received().back().replies, SizeIs(1))
            << "only administration is dropped";
    }
}

TEST(StandinDroppedAdministration, TheSeedMakesTheLossesRepeatable) {
    // A map listing has several replies, which gives a single command the chance to lose some and
    // keep others.
    const std::vector<Text> datagrams(20, "/sv listmaps");
    const auto once = FatesOf(7, datagrams);
    EXPECT_EQ(FatesOf(7, datagrams), once);
    EXPECT_NE(FatesOf(8, datagrams), once);
    const auto carriedOut = [](const Fate& f) { return !f.dropped; };
    // A dropped command has zero for both numbers, so it can't pass for a partly lost listing.
    const auto partly = [](const Fate& f) { return f.sent > 0 && f.lost > 0; };
    EXPECT_TRUE(std::any_of(once.begin(), once.end(), carriedOut));
    EXPECT_TRUE(std::any_of(once.begin(), once.end(), partly))
        << "each reply is lost on its own: a listing arrives with gaps";
}

// A restart as a hook would cause it: the server answers nothing for its
// time, by the server's clock, then comes back empty with its starting
// rotation, and forgets who was logged in.
TEST(StandinRestart, AnswersNothingForItsTimeThenComesBackAsAServerJustStarted) {
    TestClock time;
    // The login time of 600 s is far longer than the 30 s restart. When the login turns out to be
    // gone afterwards, the restart took it and not the passing of time.
    StandinServer server(
        {.port = 0, .password = "secret", .seed = 3, .loginIdle = 600s, .clock = time.clock()});
    server.start();
    LoopbackClient client(server.port());
    ASSERT_THAT(AnswersTo(server, client, "/secret"), SizeIs(1));
    // The rotation is emptied and players are known to be present, so that the full listing and
    // the player count of 0 further down can only come from the restart.
    server.withGame([](GameState& game) { game.clearRotation(); });
    ASSERT_FALSE(server.withGame([](GameState& game) { return game.players().empty(); }));

    server.restart(30s);
    EXPECT_TRUE(server.restarting());
    EXPECT_THAT(AnswersTo(server, client, "\\status\\"), IsEmpty());
    EXPECT_TRUE(server.received().back().restarting);
    server.step(5);
    time.advance(29s);
    EXPECT_THAT(AnswersTo(server, client, "\\status\\"), IsEmpty()) << "a second before its end";

    // This makes 29 + 1 = 30 s, and the restart is over at exactly that moment. Nothing calls
    // endRestart(); moving the clock is enough.
    time.advance(1s);
    const auto status = AnswersTo(server, client, "\\status\\");
    ASSERT_THAT(status, SizeIs(1)) << "back at its time";
    EXPECT_EQ(StatusElements(status[0])[16], "0") << "nobody on it";
    EXPECT_EQ(StatusElements(status[0])[26], "0:00:00")
        << "an uptime from zero; the steps while it was down did nothing";
    EXPECT_THAT(AnswersTo(server, client, "/sv listmaps"), IsEmpty()) << "the login it had is gone";
    ASSERT_THAT(AnswersTo(server, client, "/secret"), SizeIs(1));
    EXPECT_THAT(AnswersTo(server, client, "/sv listmaps"),
                SizeIs(GameState::mapRotation().size() + 2))
        << "the rotation it starts with";
}

TEST(StandinRestart, WithoutATimeItLastsUntilEnded) {
    TestClock time;
    StandinServer server({.port = 0, .clock = time.clock()});
    server.start();
    LoopbackClient client(server.port());
    server.restart();
    // A whole day on the test's clock, which passes at once because the server takes its time from
    // there.
    time.advance(86400s);
    EXPECT_THAT(AnswersTo(server, client, "\\status\\"), IsEmpty());
    server.endRestart();
    EXPECT_FALSE(server.restarting());
    EXPECT_THAT(AnswersTo(server, client, "\\status\\"), SizeIs(1));
}

// The harness's control port: a console line as a datagram, answered with
// what the console printed, as a restart hook sends it from another program.
TEST(StandinControlPort, RunsAConsoleLineAndAnswersWithWhatItPrinted) {
    StandinServer server({.port = 0});
    server.start();
    Output output;
    // The control port works on the server directly and has a socket of its own, so it can still
    // answer while the server is restarting and ignores its clients.
    ControlPort control(server, output);
    ASSERT_NE(control.port(), server.port());
    LoopbackClient hook(control.port());

    // This line ends in a line feed and the ones below don't; both forms must be understood.
    ASSERT_TRUE(hook.send("restart 60\n"));
    const std::optional<Text> answer = hook.receive(kArrives);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "* restarting: answering nothing for 60 s");
    EXPECT_TRUE(server.restarting());

    // Refusing must also leave the server as it was: the check of running() after "start" would
    // fail had "quit" stopped it.
    ASSERT_TRUE(hook.send("quit"));
    const std::optional<Text> refused = hook.receive(kArrives);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("refused"), Text::npos) << *refused;

    // During a restart "start" ends it early, well before the 60 s are over.
    ASSERT_TRUE(hook.send("start"));
    ASSERT_TRUE(hook.receive(kArrives));
    EXPECT_FALSE(server.restarting());
    EXPECT_TRUE(server.running());

    ASSERT_TRUE(hook.send("sv kick 1"));
    const std::optional<Text> unknown = hook.receive(kArrives);
    ASSERT_TRUE(unknown);
    EXPECT_NE(unknown->find("unknown command"), Text::npos)
        << "administration goes to the game's port, never this one";
}

}  // namespace
}  // namespace standin
