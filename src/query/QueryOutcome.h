#pragma once

#include <chrono>
#include <cstddef>
#include <iterator>
#include <optional>

#include "base/Text.h"
#include "channel/SocketFailure.h"

// How an exchange with a server fails. The command-line programs' exit
// statuses (query/ExitStatus.h) and the exporter's failure labels
// (exporter/ProbeMetrics.h) are tables over these.
enum class QueryFailure {
    // Silence within the time-out, or a host name not resolved within it.
    NoAnswer,
    // An ICMP port unreachable: nothing listens on the port any more.
    PortUnreachable,
    // An answer that is not a readable status reply, or longer than any.
    BadReply,
    // An address that names no destination: no such host, no usable address.
    BadAddress,
    // What was to be sent does not fit in one datagram.
    TooLong,
    // Any other failure of the network or the system.
    Network,
};

// Every failure, for the tables over them: a new failure is added here too,
// and each table's check then asks for its row.
inline constexpr QueryFailure kQueryFailures[] = {
    QueryFailure::NoAnswer,   QueryFailure::PortUnreachable, QueryFailure::BadReply,
    QueryFailure::BadAddress, QueryFailure::TooLong,         QueryFailure::Network,
};

// Whether `table` (rows with a `failure` member) has exactly one row for
// every failure; the tables check themselves with it at compile time.
template <class Row, std::size_t N>
constexpr bool HasOneRowPerFailure(const Row (&table)[N]) {
    for (const QueryFailure failure : kQueryFailures) {
        int rows = 0;
        for (const Row& row : table) {
            rows += row.failure == failure ? 1 : 0;
        }
        if (rows != 1) {
            return false;
        }
    }
    return N == std::size(kQueryFailures);
}

// How one exchange with a server ended: answered, or a failure and what went
// wrong in plain words.
struct QueryOutcome {
    std::optional<QueryFailure> failure;  // nothing: the server answered
    Text problem;

    bool answered() const { return !failure; }
};

// Which half of an exchange failed: the same socket error number can mean a
// datagram too long to send or a reply too long to take.
enum class Exchange { Sending, Receiving };

// The outcome for a failure of the channel.
QueryOutcome OutcomeOf(const SocketFailure& failure, Exchange exchange);

// The outcome when the host name was not resolved within the time-out: no
// answer in time, as from a server that stays silent.
QueryOutcome NotResolvedInTime(const Text& host, std::chrono::milliseconds timeout);

// Runs one half of an exchange (a send, or receives); a failure of the
// channel becomes its outcome, and nothing means it went through.
template <class Work>
std::optional<QueryOutcome> Attempt(Exchange exchange, Work&& work) {
    try {
        work();
        return std::nullopt;
    } catch (const SocketFailure& failure) {
        return OutcomeOf(failure, exchange);
    }
}
