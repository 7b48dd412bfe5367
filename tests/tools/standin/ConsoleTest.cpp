// The stand-in's console in-process: what a typed line does to the game.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin/Console.h"

namespace standin {
namespace {

// A server that never opens its port: the console only changes its game.
class ConsoleTest : public ::testing::Test {
protected:
    // A new game starts with a roster of its own. Emptying it here means last() stays empty until
    // a typed join succeeds.
    ConsoleTest() {
        m_server.withGame([](GameState& game) { game.clearPlayers(); });
    }
    // The player listed last, if any.
    std::optional<SimulatedPlayer> last() {
        // The player is copied inside the callback, so the result holds no reference into the game
        // once withGame has returned.
        return m_server.withGame([](GameState& game) {
            return game.players().empty() ? std::nullopt : std::optional(game.players().back());
        });
    }

    StandinServer m_server;
    Output m_output;
    // Declared last because it is built from the server and the output, and members are
    // initialised in the order of their declaration.
    Console m_console{m_server, m_output};
};

// A nick may hold blanks, so only a last word that is an address is one.
TEST_F(ConsoleTest, JoinTakesALastWordThatIsAnAddressForTheAddress) {
    struct Case {
        const char* line;
        const char* nick;
        const char* address;  // nullptr: one the simulation makes up
    };
    // An address without a port gets 26001. A lone word is the nick even when it reads as an
    // address. Where the last word fails as an address, such as 300 in an octet or 70000 for a
    // port, it stays part of the nick.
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
            EXPECT_NE(p->address.find(':'), Text::npos) << c.line;
            // The typed near-addresses begin with "10.1.", so another start shows that none of
            // them was taken over.
            EXPECT_NE(p->address.substr(0, 5), "10.1.") << c.line;
        }
        m_server.withGame([](GameState& game) { game.clearPlayers(); });
    }
}

TEST_F(ConsoleTest, JoinFromABannedAddressIsRefused) {
    m_console.run("join Kowal 10.1.2.3:4567");
    // The ban also removes Kowal, so an empty last() after the next join can only mean that Kowal2
    // was refused. The ports 4567 and 9999 differ: the ban covers the address alone.
    m_server.withGame([](GameState& game) { game.banPlayer(game.findPlayerByNick("Kowal")); });
    m_console.run("join Kowal2 10.1.2.3:9999");
    EXPECT_FALSE(last());
    m_console.run("join Kowal2 10.1.2.4");
    EXPECT_TRUE(last());
}

TEST_F(ConsoleTest, RenumberChangesEveryNumber) {
    // A, B and C take 0, 1 and 2. B leaves and D gets the freed 1 but is listed last, which gives
    // 0, 2, 1. After the renumbering each player has the next higher number, and C, who had the
    // highest, has 0.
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
    EXPECT_EQ(ids(), (Listed{{"A", 1}, {"C", 0}, {"D", 2}}));
}

}  // namespace
}  // namespace standin
