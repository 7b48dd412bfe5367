#include "admin/WelcomeAnnouncements.h"
#include "base/IntegerText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

TEST(AnnouncementFor, WrapsTheNickUnchanged) {
    EXPECT_EQ(AnnouncementFor("Jan"), "/lo announce (\"Witaj Jan ;)\")");
    const Text nick = PL("Żółw");
    const Text announcement = AnnouncementFor(nick);
    EXPECT_EQ(announcement.size(), 21 + nick.size() + 5);
    EXPECT_EQ(announcement.substr(21, nick.size()), nick);
}

TEST(IsGreetable, RefusesNicksThatWouldBreakTheAnnouncement) {
    const std::vector<std::pair<Text, bool>> cases = {
        {"", false},
        {" ", false},
        {"a\"b", false},
        {"\"", false},
        {"\x1f", false},
        {"Jan\tKowalski", false},
        {Text("a\0b", 3), false},
        {"  ", true},
        {"Jan", true},
        {PL("Łoś Żółw"), true},
        {"\x7f", true},
        {"\xff\x80", true},
    };
    for (const auto& [nick, greetable] : cases) {
        EXPECT_EQ(IsGreetable(nick), greetable) << "nick '" << nick << "'";
    }
}

// A table whose slots hold the given (id, nick) pairs from slot 0 on.
PlayerTable Players(const std::vector<std::pair<Text, Text>>& slots) {
    PlayerTable table;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        table[i].id = slots[i].first;
        table[i].nick = slots[i].second;
    }
    return table;
}

TEST(WelcomeCycle, FirstRoundGreetsEveryListedPlayerAndOnlyThem) {
    // Three players listed; slot 3 is left over from one who has gone.
    const PlayerTable players =
        Players({{"1", "Anna"}, {"4", "\"Bolek\""}, {"2", PL("Łucja")}, {"7", "Gone"}});
    const WelcomeList empty;

    EXPECT_THAT(NicksToGreet(players, 3, empty), ElementsAre("Anna", PL("Łucja")));
}

TEST(WelcomeCycle, SnapshotRecordsListedIdsOnceInSlotOrder) {
    const PlayerTable players = Players(
        {{"3", "Anna"}, {"", "Bez numeru"}, {"1", "\"Bolek\""}, {"3", "Klon"}, {"9", "Gone"}});
    WelcomeList recorded{"5"};

    TakeSnapshot(players, 4, recorded);

    // The ungreetable nick's id is recorded too; the empty id never is.
    EXPECT_THAT(recorded, ElementsAre("5", "3", "1"));
}

TEST(WelcomeCycle, PlayerWhoJoinsAfterASnapshotIsGreetedOnce) {
    PlayerTable players = Players({{"1", "Anna"}, {"2", "Bolek"}});
    WelcomeList recorded;
    TakeSnapshot(players, 2, recorded);
    EXPECT_THAT(NicksToGreet(players, 2, recorded), IsEmpty());

    // A poll lists a third player before the next announcement round.
    players[2] = {"5", "Celina", "0", "0", "50", "IGI"};
    EXPECT_THAT(NicksToGreet(players, 3, recorded), ElementsAre("Celina"));

    // The next snapshot starts from an emptied list and records him.
    recorded.clear();
    TakeSnapshot(players, 3, recorded);
    EXPECT_THAT(NicksToGreet(players, 3, recorded), IsEmpty());
}

TEST(WelcomeCycle, LeftoverSlotsBeyondTheListedPlayersAreNeverGreeted) {
    // Four players, then a reply of two: slots 2 and 3 keep the ones who left.
    const PlayerTable players =
        Players({{"1", "Anna"}, {"2", "Bolek"}, {"3", "Gone"}, {"4", "Also gone"}});
    WelcomeList recorded;
    TakeSnapshot(players, 2, recorded);

    EXPECT_THAT(recorded, ElementsAre("1", "2"));
    EXPECT_THAT(NicksToGreet(players, 2, recorded), IsEmpty());
    EXPECT_THAT(NicksToGreet(players, 0, {}), IsEmpty());
}

TEST(WelcomeCycle, SlotsSharingAnUnrecordedIdAreAllGreeted) {
    const PlayerTable players = Players({{"6", "Anna"}, {"6", "Bolek"}, {"", "Celina"}});
    // Even a list that somehow holds the empty id does not hold back an empty id.
    const WelcomeList recorded{""};

    EXPECT_THAT(NicksToGreet(players, 3, recorded), ElementsAre("Anna", "Bolek", "Celina"));
}

TEST(WelcomeCycle, ListedCountOutsideTheTableIsBounded) {
    PlayerTable players;
    for (std::size_t i = 0; i < players.size(); ++i) {
        players[i] = {IntToText(i), "Gracz" + IntToText(i), "", "", "", ""};
    }
    WelcomeList recorded;

    EXPECT_EQ(NicksToGreet(players, 1000, recorded).size(), players.size());
    EXPECT_THAT(NicksToGreet(players, -1, recorded), IsEmpty());
    TakeSnapshot(players, 1000, recorded);
    EXPECT_EQ(recorded.size(), players.size());
}

}  // namespace
