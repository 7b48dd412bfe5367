#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "logfmt/LogLines.h"
#include "watch/Delivery.h"
#include "watch/Endpoint.h"

// Where the destinations put their requests: a queue per endpoint, each with
// its own back-off and rate limit by Delivery.h's rules, so that one endpoint
// never waits for another. It knows HTTP, not what a request means: a
// destination that keeps something of its own (the status cards' message
// ids) hears what became of each of its requests through its listener.
// HttpSender is the one that sends; --once and the tests put their own in its
// place.

// A log line's level, message and fields.
using Logger = std::function<void(LogLevel, const std::string&, const std::vector<LogField>&)>;

// What a destination hears of its requests, on the transport's thread.
class DeliveryListener {
public:
    virtual ~DeliveryListener() = default;
    // Just before a request goes: it as the destination's memory says now
    // (a post answered meanwhile makes an edit of a request queued as one).
    virtual void sending(Delivery& /*delivery*/) {}
    // The endpoint took it; `answer` is the body of its answer.
    virtual void taken(const Delivery& /*delivery*/, const std::string& /*answer*/) {}
    // What an edit edits is no more (DeliveryOutcome::Gone): what goes first
    // in its place, or nothing, and then it is refused.
    virtual std::optional<Delivery> gone(Delivery /*delivery*/) { return std::nullopt; }
    // Any answer, taken or not, before what follows it: its HTTP status, or
    // without one the error's name ("ConnectionRefusedError").
    virtual void answered(const Delivery& /*delivery*/, const std::string& /*status*/,
                          bool /*taken*/) {}
    // Refused for good with HTTP status `status`, and not tried again.
    virtual void refused(const Delivery& /*delivery*/, int /*status*/) {}
};

class Transport {
public:
    virtual ~Transport() = default;
    // A queue of its own for one more endpoint, by its number from 0; the
    // listener, if any, outlives the transport's work. Called before the
    // first send.
    virtual std::size_t addEndpoint(RedactedUrl url, DeliveryListener* listener) = 0;
    // Queues a request for the endpoint; from any thread.
    virtual void send(std::size_t endpoint, Delivery delivery) = 0;
};
