// A query's result as the watched server's poll: the listed players only,
// and the reason of a failure for the log.
#include <gtest/gtest.h>

#include "watch/WatchedQuery.h"

namespace {

TEST(WatchedQuery, AnAnswerGivesItsListedPlayersAndAFailureItsReason) {
    QueryResult answer;
    answer.status.playerCount = 2;
    answer.players[0].nick = "Zorba";
    answer.players[1].nick = "Kowal";
    answer.players[2].nick = "left over from a longer answer";
    // `listed` decides how many slots are read, not the size of `players`: with 2, slots 0 and 1
    // are copied and the stale nick in slot 2 stays behind.
    answer.listed = 2;
    const PollOutcome answered = OutcomeOf(answer);
    EXPECT_EQ(answered.result, PollResult::Answer);
    ASSERT_TRUE(answered.status);
    EXPECT_EQ(answered.status->playerCount, 2);
    ASSERT_EQ(answered.players.size(), 2u);
    EXPECT_EQ(answered.players[1].nick, "Kowal");
    EXPECT_TRUE(answered.problem.empty());

    // Silence and an unreachable port must stay apart in the result. Both keep the reason for the
    // log, but neither has a status or players, so code that reads an outcome has to test `status`
    // first.
    const struct {
        QueryFailure failure;
        PollResult result;
    } cases[] = {{QueryFailure::NoAnswer, PollResult::NoAnswer},
                 {QueryFailure::PortUnreachable, PollResult::Failure}};
    for (const auto& c : cases) {
        QueryResult failed;
        failed.outcome = {c.failure, "why"};
        const PollOutcome outcome = OutcomeOf(failed);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.problem, "why");
        EXPECT_FALSE(outcome.status);
        EXPECT_TRUE(outcome.players.empty());
    }
}

}  // namespace
