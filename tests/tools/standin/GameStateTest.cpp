// The simulated game and the administration answers, without sockets.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/IntegerText.h"
#include "standin/AdminConsole.h"
#include "standin/GameState.h"
#include "tools/standin/StatusElements.h"

namespace standin {
namespace {

std::vector<int> ListedIds(const GameState& game) {
    std::vector<int> ids;
    for (const SimulatedPlayer& p : game.players()) {
        ids.push_back(p.id);
    }
    return ids;
}

TEST(GameState, StartingRosterHasTheAwkwardCasesAViewerMustHandle) {
    const GameState game;
    const std::vector<int> ids = ListedIds(game);
    EXPECT_FALSE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), 10) != ids.end()) << "a two-digit id";
    EXPECT_LT(ids.size(), static_cast<std::size_t>(*std::max_element(ids.begin(), ids.end()) + 1))
        << "a gap in the ids";

    const auto nickStartingWith = [&](char c) {
        return std::any_of(game.players().begin(), game.players().end(),
                           [c](const SimulatedPlayer& p) { return p.nick.front() == c; });
    };
    EXPECT_TRUE(nickStartingWith('<'));
    EXPECT_TRUE(nickStartingWith('&'));
    EXPECT_GE(game.findPlayerByNick(PL("Zbyszek-ąę")), 0);
    EXPECT_GE(game.findPlayerByNick("\xA3ukasz"), 0) << "Windows-1250 bytes, not UTF-8";
}

TEST(GameState, NewcomerTakesTheLowestFreeSlotAndIsListedLast) {
    GameState game;
    game.clearPlayers();
    for (const char* nick : {"A", "B", "C", "D"}) {
        game.addPlayer(nick);
    }
    ASSERT_TRUE(game.removePlayer(1));
    ASSERT_TRUE(game.removePlayer(2));
    EXPECT_EQ(game.addPlayer("E"), 1);
    EXPECT_EQ(ListedIds(game), (std::vector<int>{0, 3, 1}));
}

TEST(GameState, RefusesNicksWithABackslashAndPlayersBeyondTheMaximum) {
    GameState game;
    game.clearPlayers();
    game.setMaxPlayers(2);
    EXPECT_EQ(game.addPlayer("a\\b"), -1);
    EXPECT_EQ(game.addPlayer("one"), 0);
    EXPECT_EQ(game.addPlayer("two"), 1);
    EXPECT_EQ(game.addPlayer("three"), -1);
    EXPECT_FALSE(game.renamePlayer(0, "x\\y"));
}

TEST(GameState, SameSeedGivesTheSameGame) {
    GameState first(42);
    GameState second(42);
    GameState other(43);
    for (int k = 0; k < 300; ++k) {
        first.step();
        second.step();
        other.step();
    }
    EXPECT_EQ(first.statusReply(26001, 1), second.statusReply(26001, 1));
    EXPECT_NE(first.statusReply(26001, 1), other.statusReply(26001, 1));
}

// Over a long run people come and go, but the listing stays one the game
// could send: unique slot numbers below the maximum, no backslash in a nick,
// a player count that matches the blocks.
TEST(GameState, SimulationKeepsTheListingConsistentWhilePlayersComeAndGo) {
    GameState game(7);
    const std::set<Text> starting = [&] {
        std::set<Text> nicks;
        for (const SimulatedPlayer& p : game.players()) {
            nicks.insert(p.nick);
        }
        return nicks;
    }();
    bool someoneJoined = false;
    bool someoneLeft = false;
    int rounds = 0;
    for (int k = 0; k < 1000; ++k) {
        const auto before = game.players();
        const int roundsBefore = game.settings().roundsWonIgi + game.settings().roundsWonConsp;
        game.step();
        rounds += game.settings().roundsWonIgi + game.settings().roundsWonConsp > roundsBefore;
        someoneJoined |= game.players().size() > before.size();
        someoneLeft |= game.players().size() < before.size();

        std::set<int> ids;
        for (const SimulatedPlayer& p : game.players()) {
            ASSERT_TRUE(ids.insert(p.id).second) << "duplicate id " << p.id;
            ASSERT_LT(p.id, game.settings().maxPlayers);
            ASSERT_EQ(p.nick.find('\\'), Text::npos);
        }
        const auto elements = StatusElements(game.statusReply(26001, k));
        ASSERT_EQ(elements[16], IntToText(game.players().size()));
        ASSERT_EQ(elements.size(), PlayerBlock(game.players().size()) + 4);
    }
    EXPECT_TRUE(someoneJoined);
    EXPECT_TRUE(someoneLeft);
    EXPECT_GT(rounds, 0);
}

TEST(GameState, TimeLimitMovesToTheNextMapAndClearsTheRounds) {
    GameState game;
    game.settings().timeLimitMinutes = 1;
    game.setMap("Timberland");
    game.settings().roundsWonIgi = 5;
    game.step(std::chrono::seconds(61));
    EXPECT_EQ(game.settings().mapName, "Chinese Temple");
    EXPECT_EQ(game.settings().roundsWonIgi + game.settings().roundsWonConsp, 0);
}

Text Content(const Text& reply) {
    return reply.substr(kReplyHeader.size(),
                        reply.size() - kReplyHeader.size() - kReplyTrailer.size());
}

// Whatever a command produces, each datagram is framed, and only an accepted
// login has the length a client takes for an acceptance.
TEST(AdminConsole, OnlyAnAcceptedLoginHasTheLoginLength) {
    GameState game;
    AdminConsole console("pass");
    game.setMaxPlayers(kMostPlayers);
    std::vector<Text> commands = {
        "/wrong",       "/",          "/pass ",      "/PASS",           "/help",
        "/sv listmaps", "/sv finger", "/sv kick 99", "/sv map Nowhere", "/lo nothing"};
    // Announcements echo the nick, so one of these lengths lands exactly where
    // a plain frame would have the login length.
    for (std::size_t n = 0; n < 40; ++n) {
        commands.push_back("/lo announce (\"Witaj " + Text(n, 'x') + " ;)\")");
        game.addPlayer(Text(n, 'n'));
    }
    for (const Text& command : commands) {
        for (const Text& reply : console.answer(command, game)) {
            EXPECT_TRUE(reply.bytes().starts_with(kReplyHeader)) << command;
            EXPECT_TRUE(reply.bytes().ends_with(kReplyTrailer)) << command;
            EXPECT_NE(reply.size(), kAcceptedLoginLength) << command;
        }
    }
    const auto login = console.answer("/pass", game);
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].size(), kAcceptedLoginLength);
}

TEST(AdminConsole, CommandsChangeTheGame) {
    GameState game;
    AdminConsole console;
    const int id = game.findPlayerByNick("Heniek");
    ASSERT_GE(id, 0);

    const auto kick = console.answer("/sv kick " + IntToText(id), game);
    ASSERT_EQ(kick.size(), 1u);
    EXPECT_EQ(Content(kick[0]), "Kicked Heniek (id " + IntToText(id) + ")");
    EXPECT_EQ(game.findPlayer(id), nullptr);

    console.answer("/sv map redstone", game);
    EXPECT_EQ(game.settings().mapName, "Redstone");

    const auto announce = console.answer("/lo announce (\"Witaj <Snajper> ;)\")", game);
    ASSERT_EQ(announce.size(), 1u);
    EXPECT_EQ(Content(announce[0]), "Announced: Witaj <Snajper> ;)");

    EXPECT_TRUE(console.answer("\\status\\", game).empty()) << "not an administration datagram";
}

}  // namespace
}  // namespace standin
