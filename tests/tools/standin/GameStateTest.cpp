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

// The numbers come in listing order, not sorted; tests compare the result as a whole to check both
// the numbers and the order.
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
    // Numbers start at 0, so a listing without gaps has one player more than its highest number:
    // with 10 as the highest, that would be 11 players. Fewer means that some slot is free.
    EXPECT_LT(ids.size(), static_cast<std::size_t>(*std::max_element(ids.begin(), ids.end()) + 1))
        << "a gap in the ids";

    const auto nickStartingWith = [&](char c) {
        return std::any_of(game.players().begin(), game.players().end(),
                           [c](const SimulatedPlayer& p) { return p.nick.front() == c; });
    };
    // Nicks that start with "<" or "&" would be taken for markup by a viewer that shows them as
    // rich text without escaping.
    EXPECT_TRUE(nickStartingWith('<'));
    EXPECT_TRUE(nickStartingWith('&'));
    EXPECT_GE(game.findPlayerByNick(PL("Zbyszek-ąę")), 0);
    // The byte A3 is "Ł" in Windows-1250. The lookup returns a player's number, so 0 is a hit and
    // only a negative result means that nobody has the nick.
    EXPECT_GE(game.findPlayerByNick("\xA3ukasz"), 0) << "Windows-1250 bytes, not UTF-8";
}

TEST(GameState, NewcomerTakesTheLowestFreeSlotAndIsListedLast) {
    GameState game;
    game.clearPlayers();
    for (const char* nick : {"A", "B", "C", "D"}) {
        game.addPlayer(nick);
    }
    // Slots 1 and 2 become free out of 0 to 3. The newcomer takes 1, the lower one, but goes to
    // the end of the listing, which then reads 0, 3, 1.
    ASSERT_TRUE(game.removePlayer(1));
    ASSERT_TRUE(game.removePlayer(2));
    EXPECT_EQ(game.addPlayer("E"), 1);
    EXPECT_EQ(ListedIds(game), (std::vector<int>{0, 3, 1}));
}

TEST(GameState, RefusesNicksWithABackslashAndPlayersBeyondTheMaximum) {
    GameState game;
    game.clearPlayers();
    game.setMaxPlayers(2);
    // The backslash separates keys from values in the status reply, so one inside a nick would
    // shift every element after it. The refusal uses up no slot: the next player still gets 0.
    EXPECT_EQ(game.addPlayer("a\\b"), -1);
    EXPECT_EQ(game.addPlayer("one"), 0);
    EXPECT_EQ(game.addPlayer("two"), 1);
    EXPECT_EQ(game.addPlayer("three"), -1);
    EXPECT_FALSE(game.renamePlayer(0, "x\\y"));
}

TEST(GameState, SameSeedGivesTheSameGame) {
    GameState first(42);
    GameState second(42);
    // A third game with another seed shows that the steps really depend on it; without it the test
    // would also pass if step() did nothing.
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
        // A copy, not a reference: step() changes the game's own list, and the sizes before and
        // after are compared below.
        const auto before = game.players();
        const int roundsBefore = game.settings().roundsWonIgi + game.settings().roundsWonConsp;
        game.step();
        // Adds 1 when the sum of rounds won has grown. A change of map sets both counts back to 0,
        // so the sum can also fall, and such a step adds nothing.
        rounds += game.settings().roundsWonIgi + game.settings().roundsWonConsp > roundsBefore;
        // Only the net change of a step is seen: one player joining as another leaves keeps the
        // size the same. Over 1000 steps it is enough that each happens once by itself.
        someoneJoined |= game.players().size() > before.size();
        someoneLeft |= game.players().size() < before.size();

        std::set<int> ids;
        for (const SimulatedPlayer& p : game.players()) {
            ASSERT_TRUE(ids.insert(p.id).second) << "duplicate id " << p.id;
            ASSERT_LT(p.id, game.settings().maxPlayers);
            ASSERT_EQ(p.nick.find('\\'), Text::npos);
        }
        const auto elements = StatusElements(game.statusReply(26001, k));
        // Element 16 is the value of "numplayers", the eighth pair, as pair n has its value at
        // position 2n.
        ASSERT_EQ(elements[16], IntToText(game.players().size()));
        // PlayerBlock(n) is where the block after n players would start. Four elements remain
        // there for the trailer: "final", its empty value, "queryid" and its value.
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
    // One second more than the limit of one minute, so this single step runs past the end and
    // moves from Timberland to the map after it in the rotation.
    game.step(std::chrono::seconds(61));
    EXPECT_EQ(game.settings().mapName, "Chinese Temple");
    EXPECT_EQ(game.settings().roundsWonIgi + game.settings().roundsWonConsp, 0);
}

// The reply must have both header and trailer. On one shorter than the two together the unsigned
// length would wrap around, so this is for framed answers only.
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
    // "/pass " with a blank at the end and "/PASS" are near misses of the password; they have to
    // be answered as something other than a login, and so do unknown commands and those with a bad
    // argument.
    std::vector<Text> commands = {
        "/wrong",       "/",           "/pass ",      "/PASS",           "/help",
        "/sv listmaps", "/sv finger",  "/sv kick 99", "/sv map Nowhere", "/lo nothing",
        "/sv ban 99",   "/sv listban", "/sv unban 1"};
    // Announcements echo the nick, so one of these lengths lands exactly where
    // a plain frame would have the login length.
    for (std::size_t n = 0; n < 40; ++n) {
        commands.push_back("/lo announce (\"Witaj " + Text(n, 'x') + " ;)\")");
        game.addPlayer(Text(n, 'n'));
    }
    for (const Text& command : commands) {
        // One command may be answered with several datagrams, and a client could take any of them
        // for an acceptance, so the length is checked on each.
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
    // The number is looked up by nick because the starting roster is not numbered in listing
    // order. The console answers the commands here without a "/pass" first.
    const int id = game.findPlayerByNick("Heniek");
    ASSERT_GE(id, 0);

    const auto kick = console.answer("/sv kick " + IntToText(id), game);
    ASSERT_EQ(kick.size(), 1u);
    EXPECT_EQ(Content(kick[0]), "Kicked Heniek (id " + IntToText(id) + ")");
    EXPECT_EQ(game.findPlayer(id), nullptr);

    // The name is typed in lower case, but the game keeps the installed spelling.
    console.answer("/sv map redstone", game);
    EXPECT_EQ(game.settings().mapName, "Redstone");

    // The text has a ")" of its own in the smiley, so the announcement must not be cut at the
    // first closing bracket.
    const auto announce = console.answer("/lo announce (\"Witaj <Snajper> ;)\")", game);
    ASSERT_EQ(announce.size(), 1u);
    EXPECT_EQ(Content(announce[0]), "Announced: Witaj <Snajper> ;)");

    EXPECT_TRUE(console.answer("\\status\\", game).empty()) << "not an administration datagram";
}

// Four players whose ids are their listing order; Alfa and Delta share an
// address behind different ports.
GameState ModerationGame() {
    GameState game;
    // With the starting roster gone, the four players take slots 0 to 3 in the order they are
    // added, which is what lets the cases name them by number.
    game.clearPlayers();
    game.addPlayer("Alfa", kTeamIgi, "10.0.0.1:26001");
    game.addPlayer("Beta", kTeamIgi, "10.0.0.2:50000");
    game.addPlayer("Gamma", kTeamConsp, "10.0.0.3:26001");
    game.addPlayer("Delta", kTeamConsp, "10.0.0.1:40000");
    return game;
}

// One text per datagram: an answer of two bans is two datagrams, and the cases list it as two
// strings.
std::vector<Text> Contents(const std::vector<Text>& replies) {
    std::vector<Text> contents;
    for (const Text& reply : replies) {
        contents.push_back(Content(reply));
    }
    return contents;
}

std::vector<Text> ListedNicks(const GameState& game) {
    std::vector<Text> nicks;
    for (const SimulatedPlayer& p : game.players()) {
        nicks.push_back(p.nick);
    }
    return nicks;
}

// Each case runs its earlier commands, then one whose answer it checks, and
// then reads the players left and "sv listban" as a client would.
TEST(AdminConsole, KickBanListbanAndUnban) {
    struct Case {
        std::vector<Text> before;
        Text command;
        std::vector<Text> answer;
        std::vector<Text> players;
        std::vector<Text> listing;
        const char* why;
    };
    const std::vector<Text> everyone = {"Alfa", "Beta", "Gamma", "Delta"};
    const std::vector<Text> empty = {"Ban list is empty"};
    const Case cases[] = {
        {{},
         "/sv kick 1",
         {"Kicked Beta (id 1)"},
         {"Alfa", "Gamma", "Delta"},
         empty,
         "a kick removes the player and bans nobody"},
        {{},
         "/sv ban 1",
         {"Banned Beta (id 1), address 10.0.0.2"},
         {"Alfa", "Gamma", "Delta"},
         {"1: 10.0.0.2"},
         "a ban lists the address without its port and removes the player"},
        {{}, "/sv listban", empty, everyone, empty, "nothing banned yet"},
        {{"/sv ban 2", "/sv ban 0"},
         "/SV  LISTBAN",
         {"1: 10.0.0.3", "2: 10.0.0.1"},
         {"Beta", "Delta"},
         {"1: 10.0.0.3", "2: 10.0.0.1"},
         "numbered from 1 in ban order; a ban takes nobody else from the address"},
        {{"/sv ban 1", "/sv ban 0", "/sv ban 2"},
         "/sv unban 1",
         {"Unbanned 10.0.0.2"},
         {"Delta"},
         {"1: 10.0.0.1", "2: 10.0.0.3"},
         "the later bans move up one"},
        {{"/sv ban 1", "/sv ban 0", "/sv ban 2"},
         "/sv unban 3",
         {"Unbanned 10.0.0.3"},
         {"Delta"},
         {"1: 10.0.0.2", "2: 10.0.0.1"},
         "the last one"},
        {{"/sv ban 0", "/sv ban 3"},
         "/sv listban",
         {"1: 10.0.0.1", "2: 10.0.0.1"},
         {"Beta", "Gamma"},
         {"1: 10.0.0.1", "2: 10.0.0.1"},
         "a second player from a listed address lists it again"},
        {{"/sv ban 0", "/sv unban 1"},
         "/sv listban",
         empty,
         {"Beta", "Gamma", "Delta"},
         empty,
         "the only ban lifted"},
        {{}, "/sv kick 7", {"No player with id 7"}, everyone, empty, "a free slot"},
        {{}, "/sv kick x", {"No player with id x"}, everyone, empty, "no number"},
        {{}, "/sv ban 4", {"No player with id 4"}, everyone, empty, "a free slot"},
        {{}, "/sv ban -1", {"No player with id -1"}, everyone, empty, "no slot at all"},
        {{"/sv ban 1"},
         "/sv unban 2",
         {"No ban with number 2"},
         {"Alfa", "Gamma", "Delta"},
         {"1: 10.0.0.2"},
         "past the end"},
        {{"/sv ban 1"},
         "/sv unban 0",
         {"No ban with number 0"},
         {"Alfa", "Gamma", "Delta"},
         {"1: 10.0.0.2"},
         "the listing starts at 1"},
        {{"/sv ban 1"},
         "/sv unban 10.0.0.2",
         {"No ban with number 10.0.0.2"},
         {"Alfa", "Gamma", "Delta"},
         {"1: 10.0.0.2"},
         "by number only, never by address"},
        {{}, "/sv unban 1", {"No ban with number 1"}, everyone, empty, "nothing banned"},
    };
    const AdminConsole console;
    for (const Case& c : cases) {
        // Players and bans live in the game, not in the console, so a new game for each case is
        // enough and the const console can be shared.
        GameState game = ModerationGame();
        for (const Text& command : c.before) {
            console.answer(command, game);
        }
        EXPECT_EQ(Contents(console.answer(c.command, game)), c.answer)
            << c.command << ": " << c.why;
        EXPECT_EQ(ListedNicks(game), c.players) << c.command << ": " << c.why;
        // Read last, so that it shows the state the command left. Where the command was "sv
        // listban" itself, this second reading also shows that listing changes nothing.
        EXPECT_EQ(Contents(console.answer("/sv listban", game)), c.listing)
            << c.command << ": " << c.why;
    }
}

TEST(GameState, NobodyJoinsFromABannedAddressUntilTheBanIsLifted) {
    GameState game = ModerationGame();
    // Number 0 is Alfa at 10.0.0.1. Delta, on the same address, stays in the game; the ban only
    // stops later joins.
    ASSERT_TRUE(game.banPlayer(0));
    EXPECT_EQ(game.addPlayer("Alfa", -1, "10.0.0.1:26001"), -1) << "back through the same port";
    EXPECT_EQ(game.addPlayer("Inny", -1, "10.0.0.1:51515"), -1) << "another nick, another port";
    EXPECT_GE(game.addPlayer("Obok", -1, "10.0.0.10:26001"), 0)
        << "an address that only starts alike";
    EXPECT_EQ(game.refusedJoins(), 2u);
    // The 1 is the ban's place in the list, not a player's number; the player banned above had
    // number 0.
    ASSERT_TRUE(game.unban(1));
    EXPECT_GE(game.addPlayer("Alfa", -1, "10.0.0.1:26001"), 0);
}

// Banned players try to come back in the simulation too; none of them gets in.
TEST(GameState, SimulatedNewcomersFromABannedAddressStayOut) {
    GameState game(5);
    // The numbers are collected first because banPlayer() removes the player from the listing,
    // which must not change while it is being walked through.
    std::vector<int> ids = ListedIds(game);
    // The last four players listed are left out and so stay unbanned. The roster has to hold at
    // least four, or the unsigned subtraction would wrap around.
    ids.resize(ids.size() - 4);
    for (const int id : ids) {
        ASSERT_TRUE(game.banPlayer(id));
    }
    for (int k = 0; k < 1000; ++k) {
        game.step();
        for (const SimulatedPlayer& p : game.players()) {
            ASSERT_FALSE(game.isBanned(p.address)) << p.nick << " " << p.address;
        }
    }
    // Without this the loop would also pass if no banned player had ever tried to join.
    EXPECT_GT(game.refusedJoins(), 0u) << "this seed brings a banned player back";
}

TEST(GameState, BanListIsBounded) {
    GameState game;
    game.clearPlayers();
    // One slot is enough: each ban removes its player, so the slot is free again for the next one.
    game.setMaxPlayers(1);
    for (std::size_t k = 0; k < kMostBans; ++k) {
        const int id =
            game.addPlayer("x", -1, "10.0." + IntToText(k / 256) + "." + IntToText(k % 256));
        ASSERT_TRUE(game.banPlayer(id));
    }
    // This address lies outside the 10.0 range used above, so the join succeeds and it is the ban
    // that gets refused.
    const int last = game.addPlayer("Ostatni", -1, "10.9.9.9:26001");
    const AdminConsole console;
    EXPECT_EQ(Contents(console.answer("/sv ban " + IntToText(last), game)),
              std::vector<Text>{"Ban list is full (1000 addresses)"});
    EXPECT_NE(game.findPlayer(last), nullptr) << "a refused ban leaves the player in";
    EXPECT_EQ(game.bans().size(), kMostBans);
}

TEST(GameState, RenumberingGivesEveryPlayerAnotherPlayersNumber) {
    GameState game;
    // A copy of the listing before the change; the loop compares it position by position, which
    // works because renumbering keeps the order.
    const std::vector<SimulatedPlayer> before = game.players();
    ASSERT_TRUE(game.renumberPlayers());
    std::set<int> oldIds;
    std::set<int> newIds;
    for (std::size_t k = 0; k < before.size(); ++k) {
        const SimulatedPlayer& now = game.players()[k];
        EXPECT_EQ(now.nick, before[k].nick) << "the listing keeps its order";
        EXPECT_EQ(now.frags, before[k].frags) << "the score stays with the player";
        EXPECT_NE(now.id, before[k].id) << now.nick;
        oldIds.insert(before[k].id);
        newIds.insert(now.id);
        // The number this nick had now names someone else.
        const SimulatedPlayer* holder = game.findPlayer(before[k].id);
        // The old number must still belong to somebody, and to somebody else. A command sent with
        // a number read before the renumbering would therefore hit another player, not a free
        // slot.
        ASSERT_NE(holder, nullptr);
        EXPECT_NE(holder->nick, now.nick);
    }
    // Together with the check that each player's number changed, equal sets mean that the numbers
    // were only passed around: none was added, lost or kept by its player.
    EXPECT_EQ(newIds, oldIds) << "the same numbers in use, shuffled among the players";

    GameState two;
    two.clearPlayers();
    two.addPlayer("A");
    two.addPlayer("B");
    ASSERT_TRUE(two.renumberPlayers());
    EXPECT_EQ(ListedIds(two), (std::vector<int>{1, 0}));
    // After the swap B holds 0, so it is B who leaves and A who stays with 1. The refused
    // renumbering then leaves that 1 alone instead of closing the gap.
    two.removePlayer(0);
    EXPECT_FALSE(two.renumberPlayers()) << "one player has no one to swap with";
    EXPECT_EQ(ListedIds(two), (std::vector<int>{1}));
}

}  // namespace
}  // namespace standin

namespace standin {
namespace {

std::vector<Text> MapContents(const std::vector<Text>& replies) {
    std::vector<Text> contents;
    for (const Text& reply : replies) {
        contents.push_back(Content(reply));
    }
    return contents;
}

// The map commands a rule sends, and the rotation "sv listmaps" reads back.
// Each case starts on Timberland, second in the starting rotation, runs its
// earlier commands, then the one whose answer it checks.
TEST(AdminConsole, MapCommandsChangeTheMapAndTheRotation) {
    struct Case {
        std::vector<Text> before;
        Text command;
        std::vector<Text> answer;
        const char* map;  // played afterwards
        const char* why;
    };
    // "gotomap" and "activatemap" look among the installed maps, "gotonext" only in the rotation.
    // From Timberland the next is Chinese Temple, and from the last, Mountain Outpost, it wraps to
    // Sandstorm. When the current map is not in the rotation it takes the first entry, and with an
    // empty rotation the map stays.
    const Case cases[] = {
        {{}, "/sv gotomap redstone", {"Changing map to Redstone"}, "Redstone", "any case"},
        {{},
         "/lo activatemap Chinese Temple",
         {"Changing map to Chinese Temple"},
         "Chinese Temple",
         "a name with a blank"},
        {{}, "/sv gotomap Nowhere", {"No such map: Nowhere"}, "Timberland", "not installed"},
        {{"/sv clearmaps", "/sv addmap Sandstorm"},
         "/lo activatemap forest raid",
         {"Changing map to Forest Raid"},
         "Forest Raid",
         "installed, if not in the rotation"},
        {{},
         "/sv gotonext",
         {"Changing map to Chinese Temple"},
         "Chinese Temple",
         "the next one of the rotation"},
        {{"/sv map Mountain Outpost"},
         "/sv gotonext",
         {"Changing map to Sandstorm"},
         "Sandstorm",
         "past the last one, the first"},
        {{"/sv clearmaps", "/sv addmap Redstone", "/sv addmap Sandstorm"},
         "/sv gotonext",
         {"Changing map to Redstone"},
         "Redstone",
         "the current map not in the rotation"},
        {{"/sv clearmaps"},
         "/sv gotonext",
         {"Map rotation is empty"},
         "Timberland",
         "nowhere to go"},
        {{}, "/sv restartmap", {"Map restarted"}, "Timberland", "the same map again"},
        {{},
         "/sv addmap Atlantis",
         {"No such map: Atlantis"},
         "Timberland",
         "only installed maps go into the rotation"},
    };
    const AdminConsole console;
    for (const Case& c : cases) {
        GameState game;
        // The map is set before the earlier commands run, so a case can still move away from it,
        // as the one with "/sv map Mountain Outpost" does.
        game.setMap("Timberland");
        for (const Text& command : c.before) {
            console.answer(command, game);
        }
        EXPECT_EQ(MapContents(console.answer(c.command, game)), c.answer) << c.why;
        EXPECT_EQ(game.settings().mapName, c.map) << c.why;
    }
}

TEST(AdminConsole, TheRotationSetIsTheOneListedAndTheTimeLimitFollows) {
    GameState game;
    const AdminConsole console;
    EXPECT_EQ(MapContents(console.answer("/sv clearmaps", game)),
              std::vector<Text>{"Map rotation cleared"});
    EXPECT_EQ(MapContents(console.answer("/sv listmaps", game)),
              (std::vector<Text>{"Map rotation:", "0 maps"}));
    // The same map is added twice in different case. Both entries are kept, and both are listed
    // under the installed spelling.
    for (const char* map : {"redstone", "Sandstorm", "Redstone"}) {
        console.answer("/sv addmap " + Text(map), game);
    }
    // The asterisk marks the map being played. That is Sandstorm, where a new game starts;
    // clearing the rotation did not change the map.
    EXPECT_EQ(
        MapContents(console.answer("/sv listmaps", game)),
        (std::vector<Text>{"Map rotation:", "  Redstone", "* Sandstorm", "  Redstone", "3 maps"}))
        << "in the order added, one map twice, each by its installed name";

    game.settings().timeLimitMinutes = 1;
    // The step runs one second past the limit, and the entry after Sandstorm in the new rotation
    // is Redstone; the starting rotation no longer counts.
    game.step(std::chrono::seconds(61));
    EXPECT_EQ(game.settings().mapName, "Redstone") << "the time limit goes by the new rotation";

    game.resetRotation();
    EXPECT_EQ(game.rotation(), GameState::mapRotation());
}

// The status reply's "timeleft" (element 28) and the rounds won (60, 62),
// as the rules read a round's end from them.
TEST(GameState, ARoundEndCountsForItsWinnerAndStartsTheTimeLeftAgain) {
    GameState game;
    game.settings().roundsWonIgi = 3;
    game.settings().roundsWonConsp = 2;
    ASSERT_TRUE(game.setTimeLeft(std::chrono::seconds(5)));
    EXPECT_EQ(StatusElements(game.statusReply(26001, 1))[28], "00:05");
    // Only the winner's count rises: Consp goes from 2 to 3 while IGI stays at 3. The time left
    // jumps from 00:05 back to the full limit of 20 minutes.
    game.endRound(kTeamConsp);
    const auto elements = StatusElements(game.statusReply(26001, 1));
    EXPECT_EQ(elements[28], "20:00");
    EXPECT_EQ(elements[60], "3");
    EXPECT_EQ(elements[62], "3");

    // Both ends are allowed, zero and the limit itself; one second above is refused. The last
    // accepted value was zero, so the reply still says 00:00 after the refusal.
    EXPECT_TRUE(game.setTimeLeft(std::chrono::minutes(20))) << "the whole limit";
    EXPECT_TRUE(game.setTimeLeft(std::chrono::seconds(0)));
    EXPECT_FALSE(game.setTimeLeft(std::chrono::minutes(20) + std::chrono::seconds(1)));
    EXPECT_EQ(StatusElements(game.statusReply(26001, 1))[28], "00:00") << "a refusal keeps it";
}

TEST(GameState, LagRaisesEveryReportedPingNewcomersTooUntilItEnds) {
    GameState game;
    game.clearPlayers();
    const int a = game.addPlayer("A");
    game.setPing(a, 40);
    // The lag is added only when pings are reported: 40 becomes 340, and B's 70 becomes 370
    // although B joined later. The stored pings do not change, so setting the lag to 0 brings back
    // 40 and 70.
    game.setLag(300);
    const int b = game.addPlayer("B");
    game.setPing(b, 70);
    auto elements = StatusElements(game.statusReply(26001, 1));
    EXPECT_EQ(elements[PlayerBlock(0) + 7], "340");
    EXPECT_EQ(elements[PlayerBlock(1) + 7], "370") << "one who joined during the lag";
    EXPECT_EQ(game.findPlayer(a)->ping, 40) << "his own ping stays underneath";
    game.setLag(0);
    // A new reply has to be split, since the elements read before are copies from the reply sent
    // during the lag.
    elements = StatusElements(game.statusReply(26001, 1));
    EXPECT_EQ(elements[PlayerBlock(0) + 7], "40");
    EXPECT_EQ(elements[PlayerBlock(1) + 7], "70");
}

TEST(GameState, ARestartedServerIsEmptyWithItsStartingRotationAndKeepsItsBans) {
    GameState game;
    const int id = game.players().front().id;
    // The ban comes before the restart because it needs a player in the game, and the restart
    // empties the listing.
    ASSERT_TRUE(game.banPlayer(id));
    game.clearRotation();
    // Rotation, map, lag and rounds are all moved away from their starting values, so each check
    // below fails if the restart leaves one of them out.
    game.addToRotation("Redstone");
    game.setMap("Redstone");
    game.setLag(200);
    game.settings().roundsWonIgi = 4;
    game.settings().hostName = "Moj serwer";
    game.restartServer();

    EXPECT_TRUE(game.players().empty());
    EXPECT_EQ(game.rotation(), GameState::mapRotation());
    EXPECT_EQ(game.settings().mapName, GameState::mapRotation().front());
    EXPECT_EQ(game.settings().roundsWonIgi + game.settings().roundsWonConsp, 0);
    EXPECT_EQ(game.lag(), 0);
    EXPECT_EQ(game.uptimeSeconds(), 0);
    EXPECT_EQ(game.bans().size(), 1u) << "the game keeps its bans in a file";
    EXPECT_EQ(game.settings().hostName, "Moj serwer") << "and its settings";
}

}  // namespace
}  // namespace standin
