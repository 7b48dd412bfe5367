/*
 * Checks that PollFromReply gives a usable poll only for a reply that is whole. ThreePlayers
 * builds a reply with one normal ping, one empty ping and one that is no number; the first test
 * reads it in full, the second cuts or miscounts it, and the last sends a reply that lists no
 * player.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "rules/RuleEngine.h"
#include "support/StatusReplyBuilder.h"

namespace {

using rules::PollFromReply;
using rules::WallTime;

const WallTime kAt = WallTime{} + std::chrono::hours(24 * 20000);

StatusReplyBuilder ThreePlayers() {
    StatusReplyBuilder reply;
    reply.set("mapname", "Sandstorm")
        .set("timeleft", "12:34")
        .set("score_t0", "3")
        .set("score_t1", "1");
    reply.addPlayer({.nick = "Alfa", .ping = "80", .team = "0"});
    reply.addPlayer({.nick = "Beta", .ping = "", .team = "1"});
    // The key gives this player number 17 although he is third in the reply, so number and
    // position must not be mixed up.
    reply.addPlayer({.nick = "Gamma", .ping = "12ms", .team = "1", .key = "player_17"});
    return reply;
}

TEST(PollFromReply, ReadsAWholeReply) {
    const auto poll = PollFromReply(kAt, ThreePlayers().build());
    ASSERT_TRUE(poll.whole);
    EXPECT_EQ(poll.at, kAt);
    EXPECT_EQ(poll.map, "Sandstorm");
    EXPECT_EQ(poll.timeLeft, "12:34");
    EXPECT_EQ(poll.roundsIgi, 3);
    EXPECT_EQ(poll.roundsConsp, 1);
    EXPECT_EQ(poll.playerCount, 3);
    ASSERT_EQ(poll.players.size(), 3u);
    EXPECT_EQ(poll.players[0].number, 0);
    EXPECT_EQ(poll.players[0].nick, "Alfa");
    EXPECT_EQ(poll.players[0].ping, 80);
    EXPECT_EQ(poll.players[0].team, "IGI");
    EXPECT_EQ(poll.players[1].ping, std::nullopt) << "a missing ping is none";
    EXPECT_EQ(poll.players[2].ping, std::nullopt) << "a ping that is no number is none";
    EXPECT_EQ(poll.players[2].number, 17);
    EXPECT_EQ(poll.players[2].team, "Consp");
}

TEST(PollFromReply, TakesNothingButAWholeReply) {
    // The flat element list lets a case cut the reply at a chosen element; dropping the last six
    // leaves Gamma unfinished.
    const auto full = ThreePlayers().elements();
    const struct {
        const char* why;
        Text reply;
    } cases[] = {
        {"no answer", ""},
        {"too short to be an answer", "\\status\\"},
        {"cut inside the last player", StatusReplyBuilder::join({full.begin(), full.end() - 6})},
        {"cut inside the server part", StatusReplyBuilder::join({full.begin(), full.begin() + 20})},
        {"more players counted than sent", ThreePlayers().countSays("4").build()},
        {"a count that is no number", ThreePlayers().countSays("three").build()},
        {"a negative count", ThreePlayers().countSays("-1").build()},
    };
    for (const auto& c : cases) {
        const auto poll = PollFromReply(kAt, c.reply);
        EXPECT_FALSE(poll.whole) << c.why;
        // A rejected reply yields no players, not even those that stood before the cut, but the
        // poll keeps its time.
        EXPECT_TRUE(poll.players.empty()) << c.why;
        EXPECT_EQ(poll.at, kAt) << c.why;
    }
}

TEST(PollFromReply, AnEmptyServerIsWhole) {
    const auto poll = PollFromReply(kAt, StatusReplyBuilder().build());
    EXPECT_TRUE(poll.whole);
    EXPECT_EQ(poll.playerCount, 0);
}

}  // namespace
