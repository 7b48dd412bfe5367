/*
 * Turns a query's result into the poll outcome the watch rules take: OutcomeOf copies it, and
 * TakePoll passes that copy to the overload that takes an outcome.
 */
#include "watch/WatchedQuery.h"

PollOutcome OutcomeOf(const QueryResult& result) {
    PollOutcome outcome;
    if (result.outcome.answered()) {
        outcome.result = PollResult::Answer;
        outcome.status = result.status;
        // Only the first `listed` slots are players, so that many must exist in result.players.
        outcome.players.assign(result.players.begin(), result.players.begin() + result.listed);
    } else {
        // Both count alike towards "down"; the difference is for the log.
        outcome.result = *result.outcome.failure == QueryFailure::NoAnswer ? PollResult::NoAnswer
                                                                           : PollResult::Failure;
        outcome.problem = result.outcome.problem;
    }
    return outcome;
}

std::vector<WatchEvent> TakePoll(WatchedServer& server, const QueryResult& result,
                                 const WatchRules& rules, WatchClock::time_point now) {
    return TakePoll(server, OutcomeOf(result), rules, now);
}
