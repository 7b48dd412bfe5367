#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "channel/UdpChannel.h"
#include "query/QueryOutcome.h"
#include "query/ServerAddress.h"
#include "status/PlayerTable.h"
#include "status/StatusReply.h"

struct QueryOptions {
    // How long one attempt waits for the answer.
    std::chrono::milliseconds timeout = UdpChannel::kDefaultReceiveTimeout;
    // Further attempts after one that got no answer in time. A closed port or
    // an answer, readable or not, ends the query at once.
    int retries = 0;
    // Kept by the thread of the host name's look-up until it ends, which may
    // be after the query gave up on it (ResolveWithin); none by default.
    std::shared_ptr<const void> lookUpHold;
};

// What one server said, decoded as the window decodes it.
struct QueryResult {
    QueryOutcome outcome;
    // Valid when the server answered (outcome.answered()).
    ServerStatus status;
    PlayerTable players;
    int listed = 0;
    // How the exchange went, for the exporter's account of a probe: the
    // address the query went to as the look-up gave it (empty when the
    // look-up failed or did not end in time), how long the look-up took, and
    // the last reply as it came, undecoded (empty when none came).
    Text address;
    std::chrono::duration<double> lookupTime{0};
    Text reply;
};

// One status exchange with `server` over a channel of its own, the window's
// UDP channel: the status query, then the answer within the time-out, asked
// again up to `retries` times while none comes. Never throws: every failure
// becomes an outcome.
QueryResult QueryServer(const ServerAddress& server, const QueryOptions& options);

// The servers queried concurrently; the results come in the order of
// `servers`.
std::vector<QueryResult> QueryServers(const std::vector<ServerAddress>& servers,
                                      const QueryOptions& options);
