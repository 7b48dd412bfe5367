/*
 * Asks servers for their status over UDP and gathers each outcome in a QueryResult. QueryServer
 * resolves the name first, then sends and receives until a reply comes, a failure ends the
 * exchange or the attempts run out; Decode turns the reply into status and players. QueryServers
 * shares a list among worker threads, which claim servers through one atomic counter and write to
 * separate results.
 */
#include "query/StatusQuery.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include "base/Failure.h"
#include "base/IntegerText.h"
#include "query/NameLookup.h"

namespace {

// Enough threads that a list the size of the window's (31 entries) is asked
// at once, few enough that a long list does not start hundreds.
constexpr std::size_t kMostConcurrentQueries = 32;

Text NoAnswer(const QueryOptions& options, int attempts) {
    const Text within = "no answer within " + IntToText(options.timeout.count()) + " ms";
    return attempts == 1 ? within : within + " to any of " + IntToText(attempts) + " queries";
}

// Decodes an answer the way the window's poll does.
void Decode(const Text& reply, QueryResult& result) {
    if (!IsStatusAnswer(reply)) {
        result.outcome = {QueryFailure::BadReply,
                          "the reply of " + IntToText(static_cast<std::int64_t>(reply.size())) +
                              " bytes is too short to be a status reply"};
        return;
    }
    try {
        std::vector<Text> elements;
        // The listed count is worked out from the status, so the status must be decoded first.
        // When decoding throws, the BadReply outcome tells readers to leave these fields alone.
        result.status = DecodeStatusReply(reply, elements, result.players);
        result.listed = ListedSlots(result.status);
        result.outcome = {};
    } catch (const Failure& failure) {
        result.outcome = {QueryFailure::BadReply,
                          "the reply is not a readable status reply (" + failure.message() + ")"};
    }
}

}  // namespace

QueryResult QueryServer(const ServerAddress& server, const QueryOptions& options) {
    QueryResult result;
    try {
        UdpChannel channel(options.timeout);
        std::optional<Text> address;
        const auto lookUpStart = std::chrono::steady_clock::now();
        // A failed look-up is mapped like a failed send, so an unknown host comes out as
        // BadAddress. Attempt returns nothing both for a resolved name and for one that ran out of
        // time; the empty address tells them apart.
        const std::optional<QueryOutcome> notLookedUp = Attempt(Exchange::Sending, [&] {
            address = ResolveWithin(server.host, options.timeout, options.lookUpHold);
        });
        // Taken before the early returns, so a failed look-up reports its duration too.
        result.lookupTime = std::chrono::steady_clock::now() - lookUpStart;
        if (notLookedUp) {
            result.outcome = *notLookedUp;
            return result;
        }
        if (!address) {
            result.outcome = NotResolvedInTime(server.host, options.timeout);
            return result;
        }
        result.address = *address;
        channel.setHost(*address);
        channel.setPort(server.port);
        // Two retries make three attempts; a negative number counts as none, so at least one query
        // is sent.
        const int attempts = 1 + std::max(options.retries, 0);
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            Text reply;
            if (auto failed = Attempt(Exchange::Sending, [&] { channel.send(kStatusQuery); })) {
                result.outcome = *failed;
                return result;
            }
            if (auto failed = Attempt(Exchange::Receiving, [&] { reply = channel.receive(); })) {
                result.outcome = *failed;
                return result;
            }
            if (!reply.empty()) {
                result.reply = reply;
                Decode(reply, result);
                return result;
            }
            // Each silent attempt overwrites the last, so after three the text says "to any of 3
            // queries".
            result.outcome = {QueryFailure::NoAnswer, NoAnswer(options, attempt)};
        }
    } catch (const std::exception& failure) {
        // Attempt catches only SocketFailure; other exceptions end here. One that escaped on a
        // worker thread of QueryServers would terminate the program.
        result.outcome = {QueryFailure::Network, Text("the query failed (") + failure.what() + ")"};
    }
    return result;
}

std::vector<QueryResult> QueryServers(const std::vector<ServerAddress>& servers,
                                      const QueryOptions& options) {
    // Sized before the threads start: each worker writes only the elements it claimed, so no lock
    // is needed.
    std::vector<QueryResult> results(servers.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // With 40 servers and 32 workers, the workers that finish first take indices 32 to 39.
        for (std::size_t i = next++; i < servers.size(); i = next++) {
            results[i] = QueryServer(servers[i], options);
        }
    };
    std::vector<std::thread> workers;
    const std::size_t count = std::min(servers.size(), kMostConcurrentQueries);
    // Room is made beforehand so that the vector need not grow while it holds running threads.
    workers.reserve(count);
    try {
        for (std::size_t k = 0; k < count; ++k) {
            workers.emplace_back(work);
        }
    } catch (const std::system_error&) {
        // The system gives no more threads: those running share the work,
        // and without any this thread does it all.
    }
    if (workers.empty()) {
        work();
    }
    for (std::thread& worker : workers) {
        // The workers use this function's locals by reference, so they must end before it returns.
        worker.join();
    }
    return results;
}
