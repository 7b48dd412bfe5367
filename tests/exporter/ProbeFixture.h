#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "exporter/ProbeMetrics.h"
#include "query/StatusQuery.h"
#include "status/StatusReply.h"
#include "support/StatusReplyBuilder.h"

// The address and look-up time every fixture's probe had.
inline constexpr char kProbedAddress[] = "192.0.2.10";
inline constexpr std::chrono::duration<double> kLookupTime{0.0015};

// The four players of the exposition tests: Ala listed twice (a second key
// for the same slot), a nick with a quote (and a line break unless
// `hostileNick` says otherwise) on the other team, and values that are no
// numbers.
inline StatusReplyBuilder& AddFourPlayers(StatusReplyBuilder& reply,
                                          const Text& hostileNick = PL("Zły\"\nNick")) {
    return reply.addPlayer({.nick = "Ala", .kills = "3", .deaths = "1", .ping = "40", .team = "0"})
        .addPlayer({.nick = hostileNick, .kills = "7", .deaths = "4", .ping = "125", .team = "1"})
        .addPlayer({.nick = "Ala",
                    .kills = "3",
                    .deaths = "1",
                    .ping = "40",
                    .team = "0",
                    .key = "player_0"})
        .addPlayer({.nick = "Bez", .kills = PL("dużo"), .deaths = "2", .ping = "x", .team = "1"});
}

// A reply decoded as a probe decodes it, and its exposition text with a
// fixed duration and time-out, for the tests of what the exporter writes.
inline QueryResult Decoded(const Text& reply) {
    QueryResult result;
    result.address = kProbedAddress;
    result.lookupTime = kLookupTime;
    result.reply = reply;
    std::vector<Text> elements;
    result.status = DecodeStatusReply(reply, elements, result.players);
    result.listed = ListedSlots(result.status);
    return result;
}

// A probe that failed: the address was looked up unless the failure is a
// bad address.
inline QueryResult Failed(QueryFailure failure, const Text& problem) {
    QueryResult result;
    result.outcome = {failure, problem};
    if (failure != QueryFailure::BadAddress) {
        result.address = kProbedAddress;
    }
    result.lookupTime = kLookupTime;
    return result;
}

inline ProbeReport Reported(const QueryResult& result, bool players) {
    using namespace std::chrono_literals;
    return {.result = result, .duration = 0.0125s, .timeout = 4.5s, .playerMetrics = players};
}

inline std::string Exposed(const QueryResult& result, bool players) {
    return ProbeExpositionText(Reported(result, players));
}
