#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "base/Text.h"
#include "logfmt/LogLines.h"
#include "query/ServerAddress.h"
#include "status/WatchedServer.h"
#include "watch/AdminReport.h"

// One place zorbalin-watch tells what its servers do: the log, Discord, ntfy,
// the webhook. Each is one class behind this interface, made from its
// section of the configuration (DestinationConfig) in one line of
// zorbalin-watch's list of kinds; what it sends goes through the Transport
// it was given, and what it keeps (the status cards) is its own. Calls come
// from the watcher's thread.

// One server's facts at one moment, for every destination and message.
struct ServerFacts {
    const ServerAddress& server;
    const WatchedServer& state;
    // Now on the wall clock, and how long ago the last answer came (none yet:
    // nullopt), so that the card can carry the answer's time.
    std::chrono::system_clock::time_point now;
    std::optional<std::chrono::seconds> sinceAnswer;
};

// The words of one event, for every destination: a title and a sentence
// naming the server as the list names it (TextOfEvent, Messages.h).
struct EventText {
    Text title;
    Text body;
};

class Destination {
public:
    virtual ~Destination() = default;
    // One event of one server.
    virtual void tell(const WatchEvent& event, const EventText& text, const ServerFacts& facts) = 0;
    // One thing the service did or could not do as the server's
    // administrator (AdminReport.h), its words made by TextOfReport.
    virtual void report(const AdminReport& report, const EventText& text,
                        const ServerFacts& facts) = 0;
    // Each poll of server number `server` of the list, after its events.
    virtual void polled(std::size_t /*server*/, const ServerFacts& /*facts*/) {}
    // A test message of `text`, for --test: one request to its endpoint,
    // as its alerts go. The log, which sends nothing, has none.
    virtual void test(const EventText& /*text*/, std::chrono::system_clock::time_point /*now*/) {}
    // What the log line of the start says of it besides its endpoint.
    virtual std::vector<LogField> summary() const { return {}; }
};
