// The stand-in's console in-process: what a typed line does to the game.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/IntegerText.h"
#include "standin/Console.h"
#include "tools/standin/StatusElements.h"

namespace standin {
namespace {

// A server that never opens its port: the console only changes its game.
class ConsoleTest : public ::testing::Test {
protected:
    // Every test starts from an empty listing, so last() can only return a player that the test's
    // own lines brought in, and the first one to join gets number 0.
    ConsoleTest() {
        m_server.withGame([](GameState& game) { game.clearPlayers(); });
    }
    // The player listed last, if any.
    std::optional<SimulatedPlayer> last() {
        // The lambda returns a copy of the player, so the result stays usable after withGame() has
        // returned and after the game's list changes. An empty listing gives an empty optional,
        // because back() must not be called on one.
        return m_server.withGame([](GameState& game) {
            return game.players().empty() ? std::nullopt : std::optional(game.players().back());
        });
    }

    // The console is built from the server and the output, so both have to be declared before it:
    // members are constructed in this order and destroyed in reverse.
    StandinServer m_server;
    Output m_output;
    Console m_console{m_server, m_output};
};

// A nick may hold blanks, so only a last word that is an address is one.
TEST_F(ConsoleTest, JoinTakesALastWordThatIsAnAddressForTheAddress) {
    struct Case {
        const char* line;
        const char* nick;
        const char* address;  // nullptr: one the simulation makes up
    };
    const Case cases[] = {
        {"join Kowal 10.1.2.3:4567", "Kowal", "10.1.2.3:4567"},
        {"join Kowal 10.1.2.3", "Kowal", "10.1.2.3:26001"},
        {"join Mr Q  10.1.2.3 ", "Mr Q", "10.1.2.3:26001"},
        {"join Mr Q", "Mr Q", nullptr},
        {"join 10.1.2.3", "10.1.2.3", nullptr},
        {"join Kowal 10.1.2.300", "Kowal 10.1.2.300", nullptr},
        {"join Kowal 10.1.2", "Kowal 10.1.2", nullptr},
        {"join Kowal 10.1.2.3.4", "Kowal 10.1.2.3.4", nullptr},
        {"join Kowal 10.1.2.3:70000", "Kowal 10.1.2.3:70000", nullptr},
        {"join Kowal 10.1.2.3:", "Kowal 10.1.2.3:", nullptr},
        {"join Kowal 10..2.3", "Kowal 10..2.3", nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_console.run(c.line));
        const std::optional<SimulatedPlayer> p = last();
        ASSERT_TRUE(p) << c.line;
        EXPECT_EQ(p->nick, c.nick) << c.line;
        if (c.address != nullptr) {
            EXPECT_EQ(p->address, c.address) << c.line;
        } else {
            // A made-up address still has a port, and it must not start with "10.1.", which would
            // mean that part of the typed text had been used after all.
            EXPECT_NE(p->address.find(':'), Text::npos) << c.line;
            EXPECT_NE(p->address.substr(0, 5), "10.1.") << c.line;
        }
        // Without this, last() could return the previous case's player when a join fails.
        m_server.withGame([](GameState& game) { game.clearPlayers(); });
    }
}

TEST_F(ConsoleTest, JoinFromABannedAddressIsRefused) {
    m_console.run("join Kowal 10.1.2.3:4567");
    // The ban also takes Kowal out of the game, so an empty listing after the next join means that
    // Kowal2 was refused. The ports differ (4567 and 9999), so the ban has to match on the address
    // alone.
    m_server.withGame([](GameState& game) { game.banPlayer(game.findPlayerByNick("Kowal")); });
    m_console.run("join Kowal2 10.1.2.3:9999");
    EXPECT_FALSE(last());
    m_console.run("join Kowal2 10.1.2.4");
    EXPECT_TRUE(last());
}

TEST_F(ConsoleTest, RenumberChangesEveryNumber) {
    // A, B and C get 0, 1 and 2. B leaves and frees 1, which D takes while being listed last, so
    // the listing reads 0, 2, 1.
    for (const char* line : {"join A", "join B", "join C", "leave B", "join D"}) {
        m_console.run(line);
    }
    const auto ids = [this] {
        return m_server.withGame([](GameState& game) {
            std::vector<std::pair<Text, int>> listed;
            for (const SimulatedPlayer& p : game.players()) {
                listed.emplace_back(p.nick, p.id);
            }
            return listed;
        });
    };
    using Listed = std::vector<std::pair<Text, int>>;
    ASSERT_EQ(ids(), (Listed{{"A", 0}, {"C", 2}, {"D", 1}}));
    ASSERT_TRUE(m_console.run("renumber"));
    // The listing order stays and the numbers move: 1 goes from D to A, 0 from A to C and 2 from C
    // to D.
    EXPECT_EQ(ids(), (Listed{{"A", 1}, {"C", 0}, {"D", 2}}));
}

// The lines a rule's tests drive the game with: each case runs its line on
// a fresh game of two players (A: IGI, 40 ms, 5 frags; B: Consp, 90 ms,
// 2 frags) and reads what it changed.
TEST_F(ConsoleTest, LinesForTheRulesChangeWhatTheStatusReports) {
    struct Case {
        const char* line;
        int pingA, pingB;  // as reported
        int roundsIgi, roundsConsp;
        const char* timeLeft;
        const char* why;
    };
    const Case cases[] = {
        {"lag 300", 340, 390, 0, 0, "07:00", "every ping at once"},
        {"lag 0", 40, 90, 0, 0, "07:00", "no lag"},
        {"lag x", 40, 90, 0, 0, "07:00", "no number: nothing changes"},
        {"ping all 400", 400, 400, 0, 0, "07:00", "every ping set"},
        {"ping 1 999", 40, 999, 0, 0, "07:00", "one ping"},
        {"ping 1 -5", 40, 90, 0, 0, "07:00", "no negative ping"},
        {"roundend igi", 40, 90, 1, 0, "20:00", "IGI wins; the time left starts again"},
        {"roundend consp", 40, 90, 0, 1, "20:00", "Consp wins"},
        {"roundend", 40, 90, 1, 0, "20:00", "the team with more frags wins"},
        {"roundend both", 40, 90, 0, 0, "07:00", "no such team"},
        {"timeleft 00:10", 40, 90, 0, 0, "00:10", "ten seconds left"},
        {"timeleft 20:00", 40, 90, 0, 0, "20:00", "the whole time limit"},
        {"timeleft 20:01", 40, 90, 0, 0, "07:00", "past the time limit: refused"},
        {"timeleft 5:7", 40, 90, 0, 0, "07:00", "seconds in two digits"},
        {"timeleft 5:60", 40, 90, 0, 0, "07:00", "no 60th second"},
        {"timeleft 300", 40, 90, 0, 0, "07:00", "minutes and seconds"},
    };
    for (const Case& c : cases) {
        // The server lives through the whole loop, so everything a line can change is set again
        // here. With the listing cleared, A takes number 0 and B number 1, which the setPing()
        // calls and the "ping 1" lines count on.
        m_server.withGame([](GameState& game) {
            game.clearPlayers();
            // Lag is kept apart from the players' pings and added when they are reported, so
            // setting the pings again would not take away what "lag 300" left.
            game.setLag(0);
            game.settings().roundsWonIgi = 0;
            game.settings().roundsWonConsp = 0;
            game.setScore(game.addPlayer("A", kTeamIgi), 5, 0);
            game.setScore(game.addPlayer("B", kTeamConsp), 2, 0);
            game.setPing(0, 40);
            game.setPing(1, 90);
            game.setTimeLeft(std::chrono::minutes(7));
        });
        // run() returns true for refused values such as "lag x" as well, so only the status reply
        // shows whether a line took effect.
        ASSERT_TRUE(m_console.run(c.line)) << c.line;
        // Values sit at even positions: "timeleft" at 28 and the two scores at 60 and 62. Within a
        // player's block the ping is at offset 7, after the name key, the nick, the frags pair,
        // the deaths pair and the ping's own key.
        const auto elements = StatusElements(m_server.statusReply());
        EXPECT_EQ(elements[PlayerBlock(0) + 7], IntToText(c.pingA)) << c.line << ": " << c.why;
        EXPECT_EQ(elements[PlayerBlock(1) + 7], IntToText(c.pingB)) << c.line << ": " << c.why;
        EXPECT_EQ(elements[60], IntToText(c.roundsIgi)) << c.line << ": " << c.why;
        EXPECT_EQ(elements[62], IntToText(c.roundsConsp)) << c.line << ": " << c.why;
        EXPECT_EQ(elements[28], c.timeLeft) << c.line << ": " << c.why;
    }
}

TEST_F(ConsoleTest, ResetMapsGivesBackTheStartingRotation) {
    // The rotation is emptied first, so that the comparison below can only hold if "resetmaps"
    // filled it again.
    m_server.withGame([](GameState& game) { game.clearRotation(); });
    ASSERT_TRUE(m_console.run("resetmaps"));
    EXPECT_EQ(m_server.withGame([](GameState& game) { return game.rotation(); }),
              GameState::mapRotation());
}

}  // namespace
}  // namespace standin
