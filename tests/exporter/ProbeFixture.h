#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "exporter/ProbeMetrics.h"
#include "query/StatusQuery.h"
#include "status/StatusReply.h"

// A reply decoded as a probe decodes it, and its exposition text with a
// fixed duration and time-out, for the tests of what the exporter writes.
inline QueryResult Decoded(const Text& reply) {
    QueryResult result;
    std::vector<Text> elements;
    result.status = DecodeStatusReply(reply, elements, result.players);
    result.listed = ListedSlots(result.status);
    return result;
}

inline std::string Exposed(const QueryResult& result, bool players) {
    using namespace std::chrono_literals;
    return ProbeExpositionText(
        {.result = result, .duration = 0.0125s, .timeout = 4.5s, .playerMetrics = players});
}
