#pragma once

#include <vector>

#include "query/StatusQuery.h"
#include "status/WatchedServer.h"

// zorbalin-watch's polls are queries of their own (QueryServer); the watched
// server takes them as the window's polls, which is what keeps the two alike.

// The query's result as one poll's outcome: an answer with its listed
// players, or no answer (silence or a failure, which count alike towards
// "down") with the reason for the log.
PollOutcome OutcomeOf(const QueryResult& result);

// TakePoll of the query's outcome.
std::vector<WatchEvent> TakePoll(WatchedServer& server, const QueryResult& result,
                                 const WatchRules& rules, WatchClock::time_point now);
