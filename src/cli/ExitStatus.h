#pragma once

#include <chrono>
#include <optional>

#include "SocketFailure.h"
#include "Text.h"

// The exit statuses of the command-line programs, for the scripts that run
// them. A run over several servers exits with the highest status of any of
// them, so the numbers grow with how much is wrong.
namespace exit_status {

inline constexpr int kAnswered = 0;
inline constexpr int kNoAnswer = 1;
inline constexpr int kUnreachable = 2;
inline constexpr int kLoginRefused = 3;
inline constexpr int kBadReply = 4;
inline constexpr int kNetworkFailure = 5;
// zorbalin-rcon: a command's replies did not end within the bounds on their
// number and time (a peer that never falls silent); what came is printed.
inline constexpr int kRepliesCut = 6;
// As sysexits.h has it: the command was used wrongly, which includes an
// address or port that cannot name a server.
inline constexpr int kUsage = 64;
// As sysexits.h has it (EX_IOERR): standard output could not take what was
// written (a full disk, a closed pipe, /dev/full).
inline constexpr int kOutputLost = 74;

}  // namespace exit_status

// How one exchange with a server ended: an exit status and, unless the
// server answered, what went wrong in plain words.
struct Outcome {
    int status = exit_status::kAnswered;
    Text problem;
};

// Which half of an exchange failed: the same socket error number can mean a
// datagram too long to send or a reply too long to take.
enum class Exchange { Sending, Receiving };

// The outcome for a failure of the channel.
Outcome OutcomeOf(const SocketFailure& failure, Exchange exchange);

// The outcome when the look-up of a host name did not end within the
// time-out: no answer in time, as from a server that stays silent.
Outcome LookUpTooLong(const Text& host, std::chrono::milliseconds timeout);

// Runs one half of an exchange (a send, or receives); a failure of the
// channel becomes its outcome, and nothing means it went through.
template <class Work>
std::optional<Outcome> Attempt(Exchange exchange, Work&& work) {
    try {
        work();
        return std::nullopt;
    } catch (const SocketFailure& failure) {
        return OutcomeOf(failure, exchange);
    }
}
