/*
 * Checks how a server's status reply becomes data: its text is split into elements, a player's key
 * yields an id, and the elements are decoded into a ServerStatus and a table of player slots. The
 * decoding tests build replies with StatusReplyBuilder and pass in their own element list and
 * table, because DecodeStatusReply fills both besides returning the status. A table prefilled with
 * "old" shows which slots a call wrote, even when that call ended in a Failure. The expected
 * values fix the layout: 63 elements for the server, then ten for each player.
 */
#include "base/IntegerText.h"
#include "status/StatusReply.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Failure.h"
#include "support/StatusReplyBuilder.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using Elements = std::vector<Text>;

struct SplitCase {
    Text text;
    Text delimiter;
    Elements expected;
};

TEST(SplitText, KeepsOnlyOneTrailingEmptyElementAndNoneAfterAnEmptyOne) {
    // What follows the last delimiter counts as an element unless it is empty and the element
    // before it is empty too. So one delimiter after "x" gives "x" and "", and a second delimiter
    // adds nothing more, while a text that is just one delimiter gives a single "". Empty elements
    // ahead of other text are all kept.
    const std::vector<SplitCase> cases = {
        {"", "\\", {}},
        {"abc", "\\", {"abc"}},
        {"\\", "\\", {""}},
        {"\\\\", "\\", {"", ""}},
        {"\\x", "\\", {"", "x"}},
        {"x\\\\y", "\\", {"x", "", "y"}},
        {"x\\", "\\", {"x", ""}},
        {"x\\\\", "\\", {"x", ""}},
        {"\\a\\b\\", "\\", {"", "a", "b", ""}},
        // A delimiter of two characters: both go, and one of its characters
        // alone does not split.
        {"a::b", "::", {"a", "b"}},
        {"a:b::c:", "::", {"a:b", "c:"}},
        {"a:::b", "::", {"a", ":b"}},
        {"::", "::", {""}},
        {"a::", "::", {"a", ""}},
        {"a::::", "::", {"a", ""}},
        {"::a::::b", "::", {"", "a", "", "b"}},
        // An empty delimiter occurs nowhere.
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases) {
        Elements elements;
        SplitText(c.text, c.delimiter, elements);
        EXPECT_THAT(elements, ElementsAreArray(c.expected))
            << "text '" << c.text << "' at '" << c.delimiter << "'";
    }
}

TEST(SplitText, FindsEveryDelimiterInLongTexts) {
    // Pieces of every length from 0 to 19, so that delimiters fall on every
    // position of an eight-byte word; 0xDC differs from "\" in its high bit only.
    Elements pieces;
    // The delimiter after the piece of length n sits at offset (n+1)(n+2)/2 - 1, which gives 0, 2,
    // 5, 9, 14 and so on. The last byte of a word, remainder 7, is first reached at offset 119,
    // after the piece of length 14, so a much shorter loop would miss it.
    for (int length = 0; length < 20; ++length) {
        pieces.push_back(Text(static_cast<std::size_t>(length), length % 2 == 0 ? '\xdc' : 'a'));
    }
    pieces.push_back("end");
    const Text text = StatusReplyBuilder::join(pieces);

    Elements elements;
    SplitText(text, "\\", elements);
    EXPECT_EQ(elements, pieces);

    // The piece before the added delimiter is "end", which is not empty, so exactly one empty
    // element must follow it.
    SplitText(text + "\\", "\\", elements);
    pieces.push_back("");
    EXPECT_EQ(elements, pieces);
}

TEST(SplitText, ReplacesWhatTheListHeld) {
    // The list starts with more elements than either split produces, so leftovers would show if
    // SplitText only overwrote from the front or returned early on an empty text.
    Elements elements{"old", "longer old element", "x", "y", "z"};
    SplitText("a\\b", "\\", elements);
    EXPECT_THAT(elements, ElementsAre("a", "b"));
    SplitText("", "\\", elements);
    EXPECT_THAT(elements, ElementsAre());
}

TEST(PlayerIdFromKey, ReadsTheEighthAndNinthCharacters) {
    // The prefix "player_" has seven characters, so the number starts at the eighth and a third
    // digit is ignored: "player_123" gives 12. A number followed by something else keeps its
    // value, as "player_5x" gives 5, but a key with no number at the eighth character gives 99. A
    // "$" marks hexadecimal, so "$A" is 10. The prefix itself is not checked, as "xxxxxxx9" shows.
    const std::vector<std::pair<Text, int>> cases = {
        {"player_12", 12}, {"player_5", 5},   {"player_5x", 5},   {"player_07", 7},
        {"player_ab", 99}, {"player_a5", 99}, {"player_123", 12}, {"player_ 3", 3},
        {"player_-5", -5}, {"player_$A", 10}, {"player_", 99},    {"p", 99},
        {"", 99},          {"xxxxxxx9", 9},   {"player_0x", 0},   {"player_9 ", 9},
    };
    for (const auto& [key, id] : cases) {
        EXPECT_EQ(PlayerIdFromKey(key), id) << "key '" << key << "'";
    }
}

// A table whose every field tells that nothing has written it.
PlayerTable UntouchedTable() {
    PlayerTable table;
    for (auto& slot : table) {
        slot = {"old", "old", "old", "old", "old", "old"};
    }
    return table;
}

// Checks the slots from `from` up to but not including `to`. It looks at nick and id only, so a
// test that cares about the other fields of a slot must compare them itself.
void ExpectUntouched(const PlayerTable& table, int from, int to) {
    for (int i = from; i < to; ++i) {
        EXPECT_EQ(table[static_cast<std::size_t>(i)].nick, "old") << "slot " << i;
        EXPECT_EQ(table[static_cast<std::size_t>(i)].id, "old") << "slot " << i;
    }
}

TEST(DecodeStatusReply, ReadsTheServerPartByPosition) {
    StatusReplyBuilder builder;
    builder.set("hostname", PL("Serwer Zażółć"))
        .set("hostport", "26015")
        .set("mapname", "Sandstorm")
        .set("gametype", "ctf")
        .set("maxplayers", "$10")
        .set("timeleft", "05:07")
        .set("autobalance", "0")
        .set("dedicated", "1")
        .set("password", "")
        .set("score_t0", "4")
        .set("score_t1", "11");
    Elements elements;
    PlayerTable players = UntouchedTable();

    const ServerStatus status = DecodeStatusReply(builder.build(), elements, players);

    EXPECT_EQ(status.reportedName, PL("Serwer Zażółć"));
    EXPECT_EQ(status.reportedPort, "26015");
    EXPECT_EQ(status.mapName, "Sandstorm");
    EXPECT_EQ(status.gameType, "ctf");
    EXPECT_EQ(status.playerCount, 0);
    // The reply says "$10", which is read as hexadecimal.
    EXPECT_EQ(status.maxPlayers, 16);
    EXPECT_EQ(status.timeOnMap, "05:07");
    EXPECT_EQ(status.autoTeamBalance, "NIE");
    EXPECT_EQ(status.dedicated, "TAK");
    // The password value is empty, and anything other than "0" counts as on.
    EXPECT_EQ(status.passwordProtected, "TAK");
    EXPECT_EQ(status.igiRoundsWon, "4");
    EXPECT_EQ(status.conspRoundsWon, "11");
    // The caller's list holds the whole split reply, trailer included.
    EXPECT_EQ(elements, builder.elements());
    ExpectUntouched(players, 0, kPlayerSlots);
}

TEST(DecodeStatusReply, NeverLooksAtTheServerKeys) {
    StatusReplyBuilder builder;
    builder.set("hostname", "Pozycja 8").set("numplayers", "1").addPlayers(1);
    Elements renamed = builder.elements();
    // Keys stand at the odd indexes 1 to 61 and their values at the even ones after them, which
    // with element 0 makes 63. Overwriting every key must change nothing, since values are found
    // by index alone.
    for (std::size_t key = 1; key < 63; key += 2) {
        renamed[key] = "?";
    }
    Elements elements;
    PlayerTable players;

    const ServerStatus status =
        DecodeStatusReply(StatusReplyBuilder::join(renamed), elements, players);

    EXPECT_EQ(status.reportedName, "Pozycja 8");
    EXPECT_EQ(status.playerCount, 1);
    EXPECT_EQ(players[0].nick, "Gracz0");
}

// The comparison is on the text, not on a number: "00" and " 0" would both be zero as numbers but
// count as on, and so does an empty value. The player's team follows the same rule, with "0" for
// IGI and everything else for Consp.
TEST(DecodeStatusReply, FlagsAndTeamsAreOffOnlyForExactlyZero) {
    const std::vector<std::pair<Text, bool>> cases = {{"0", false}, {"1", true},  {"00", true},
                                                      {"", true},   {" 0", true}, {"2", true}};
    for (const auto& [value, on] : cases) {
        StatusReplyBuilder builder;
        builder.set("autobalance", value).set("dedicated", value).set("password", value);
        builder.addPlayer({.nick = "n", .team = value});
        Elements elements;
        PlayerTable players;
        const ServerStatus status = DecodeStatusReply(builder.build(), elements, players);
        const Text flag = on ? "TAK" : "NIE";
        EXPECT_EQ(status.autoTeamBalance, flag) << "value '" << value << "'";
        EXPECT_EQ(status.dedicated, flag) << "value '" << value << "'";
        EXPECT_EQ(status.passwordProtected, flag) << "value '" << value << "'";
        EXPECT_EQ(players[0].team, on ? "Consp" : "IGI") << "value '" << value << "'";
    }
}

TEST(DecodeStatusReply, WritesEachPlayerIntoItsSlot) {
    const Text reply = StatusReplyBuilder()
                           .addPlayer({.nick = PL("Łoś"),
                                       .kills = "12",
                                       .deaths = "3",
                                       .ping = "45",
                                       .team = "0",
                                       .key = "player_07"})
                           .addPlayer({.nick = "",
                                       .kills = "x",
                                       .deaths = "",
                                       .ping = "999",
                                       .team = "1",
                                       .key = "player_ab"})
                           .build();
    Elements elements;
    PlayerTable players = UntouchedTable();

    const ServerStatus status = DecodeStatusReply(reply, elements, players);

    EXPECT_EQ(status.playerCount, 2);
    EXPECT_EQ(ListedSlots(status), 2);
    // The id is the number from the key written out again, so "player_07" becomes "7" without its
    // leading zero.
    const PlayerSlot first{"7", PL("Łoś"), "12", "3", "45", "IGI"};
    // A key without a number still fills the slot, with id 99. Kills, deaths and ping are passed
    // on as text, so "x" and an empty value are no failure here, unlike in the player count.
    const PlayerSlot second{"99", "", "x", "", "999", "Consp"};
    for (const auto& [slot, expected] : {std::pair{players[0], first}, {players[1], second}}) {
        EXPECT_EQ(slot.id, expected.id);
        EXPECT_EQ(slot.nick, expected.nick);
        EXPECT_EQ(slot.kills, expected.kills);
        EXPECT_EQ(slot.deaths, expected.deaths);
        EXPECT_EQ(slot.ping, expected.ping);
        EXPECT_EQ(slot.team, expected.team);
    }
    ExpectUntouched(players, 2, kPlayerSlots);
}

TEST(DecodeStatusReply, NeedsSixtyThreeElementsAndTenPerPlayer) {
    StatusReplyBuilder builder;
    builder.withoutTrailer();
    const Text bare = builder.build();
    Elements elements;
    PlayerTable players = UntouchedTable();

    // Without the trailer the reply ends right after the last server value, which is enough as
    // long as no player is announced.
    EXPECT_NO_THROW(DecodeStatusReply(bare, elements, players));
    EXPECT_EQ(elements.size(), 63u);

    // The same 63 elements now announce a player whose block would start at element 63, so
    // decoding fails before it writes an id or a nick.
    builder.countSays("1");
    EXPECT_THROW(DecodeStatusReply(builder.build(), elements, players), Failure);
    ExpectUntouched(players, 0, kPlayerSlots);

    // Every element short of the server part fails too.
    for (std::size_t count : {0u, 1u, 9u, 17u, 19u, 29u, 53u, 61u, 62u}) {
        // Announcing no player does not excuse a short server part: even 62 elements, one too few,
        // must fail.
        EXPECT_THROW(DecodeStatusReply(builder.countSays("0").buildFirst(count), elements, players),
                     Failure)
            << count << " elements";
    }
}

TEST(DecodeStatusReply, NegativeCountDecodesNoPlayer) {
    const Text reply = StatusReplyBuilder().addPlayers(3).countSays("-3").build();
    Elements elements;
    PlayerTable players = UntouchedTable();

    const ServerStatus status = DecodeStatusReply(reply, elements, players);

    // The count is reported as the server sent it; only ListedSlots raises it to 0. The three
    // player blocks are in the reply but stay unread.
    EXPECT_EQ(status.playerCount, -3);
    EXPECT_EQ(ListedSlots(status), 0);
    ExpectUntouched(players, 0, kPlayerSlots);
}

// Both numbers must be converted before the first player is written, so that a bad one leaves the
// table as it was. The conversion is stricter than that of player ids: "3 " fails here, while the
// key "player_9 " gives 9.
TEST(DecodeStatusReply, CountOrMaximumThatIsNoNumberFailsBeforeAnySlot) {
    for (const char* key : {"numplayers", "maxplayers"}) {
        for (const char* value : {"kilku", "", "3 ", "1.5"}) {
            StatusReplyBuilder builder;
            builder.addPlayers(2).set(key, value);
            if (Text(key) == "numplayers") {
                builder.countSays(value);
            }
            Elements elements;
            PlayerTable players = UntouchedTable();
            EXPECT_THROW(DecodeStatusReply(builder.build(), elements, players), Failure)
                << key << " '" << value << "'";
            ExpectUntouched(players, 0, kPlayerSlots);
        }
    }
}

TEST(DecodeStatusReply, FailureInsideAPlayerKeepsWhatWasWritten) {
    // Player 3's block starts at element 63 + 30 = 93; cut the reply after its
    // name so that its kills are missing.
    StatusReplyBuilder builder;
    builder.addPlayers(5);
    Elements elements;
    PlayerTable players = UntouchedTable();

    // The cut keeps elements 0 to 94. Player 3 has his key at 93 and his name at 94, and the read
    // of his kills at 95 is the one that fails.
    EXPECT_THROW(DecodeStatusReply(builder.buildFirst(95), elements, players), Failure);

    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(players[i].nick, "Gracz" + IntToText(i));
        EXPECT_EQ(players[i].team, i % 2 == 0 ? "IGI" : "Consp");
    }
    // Fields go straight into the slot one after another and are not taken back on failure, so
    // slot 3 ends up half new: id and nick are written, the rest is still "old".
    EXPECT_EQ(players[3].id, "3");
    EXPECT_EQ(players[3].nick, "Gracz3");
    EXPECT_EQ(players[3].kills, "old");
    EXPECT_EQ(players[3].team, "old");
    ExpectUntouched(players, 4, kPlayerSlots);
}

TEST(DecodeStatusReply, ShorterReplyLeavesTheSlotsBeyondItsPlayers) {
    Elements elements;
    PlayerTable players;
    DecodeStatusReply(StatusReplyBuilder().addPlayers(10).build(), elements, players);

    StatusReplyBuilder shorter;
    for (int i = 0; i < 4; ++i) {
        shorter.addPlayer({.nick = "Nowy" + IntToText(i)});
    }
    elements.clear();
    DecodeStatusReply(shorter.build(), elements, players);

    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(players[i].nick, "Nowy" + IntToText(i));
    }
    // Slots 4 to 9 still hold players of the first reply. The table alone therefore does not tell
    // who is on the server; it has to be read together with the count in the status.
    for (std::size_t i = 4; i < 10; ++i) {
        EXPECT_EQ(players[i].nick, "Gracz" + IntToText(i));
        EXPECT_EQ(players[i].id, IntToText(i));
    }
}

TEST(DecodeStatusReply, MoreThanSixtyFivePlayersFillsTheTableAndNoMore) {
    // Seventy announced, sixty-five sent in full and the rest cut off: the
    // missing players are not needed.
    StatusReplyBuilder builder;
    builder.addPlayers(70);
    // This is 63 + 10 * 65 = 713 elements, exactly enough for a full table. Reading even one
    // element of the 66th player would throw.
    const Text reply = builder.buildFirst(63 + 10 * kPlayerSlots);
    Elements elements;
    PlayerTable players = UntouchedTable();

    const ServerStatus status = DecodeStatusReply(reply, elements, players);

    // The announced number is kept even though it exceeds the table, so a loop over the slots must
    // be bounded by ListedSlots and not by playerCount.
    EXPECT_EQ(status.playerCount, 70);
    EXPECT_EQ(ListedSlots(status), kPlayerSlots);
    for (std::size_t i = 0; i < players.size(); ++i) {
        EXPECT_EQ(players[i].nick, "Gracz" + IntToText(i));
        // Keys of two-digit players carry their number; "player_64" gives 64.
        EXPECT_EQ(players[i].id, IntToText(i));
    }
}

// Counts below 0 become 0 and counts above 65 become 65. The limit is written out here instead of
// using kPlayerSlots, so a change of the table size shows up in this test.
TEST(ListedSlots, BoundsTheCountToTheTable) {
    for (const auto& [count, listed] : std::vector<std::pair<std::int32_t, int>>{{INT32_MIN, 0},
                                                                                 {-1, 0},
                                                                                 {0, 0},
                                                                                 {1, 1},
                                                                                 {64, 64},
                                                                                 {65, 65},
                                                                                 {66, 65},
                                                                                 {INT32_MAX, 65}}) {
        ServerStatus status;
        status.playerCount = count;
        EXPECT_EQ(ListedSlots(status), listed) << count;
    }
}

}  // namespace
