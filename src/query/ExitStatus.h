#pragma once

#include <chrono>
#include <optional>

#include "base/Text.h"
#include "channel/SocketFailure.h"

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

// The programs that exit with these statuses.
enum class Program { Query, Rcon };

// One exit status and what it means to each program; an empty meaning: that
// program never exits with it. The --help epilogues are made from this table,
// and a test holds the manual pages and the README to it, so a new status is
// one row here (and its line in those pages).
struct ExitStatusMeaning {
    int status;
    const char* query;
    const char* rcon;
};

inline constexpr ExitStatusMeaning kExitStatusMeanings[] = {
    {exit_status::kAnswered, "the server answered", "logged in and every command sent"},
    {exit_status::kNoAnswer, "no answer in time (or the host name's look-up did not end in time)",
     "no answer in time to the login (or to the host name's look-up)"},
    {exit_status::kUnreachable,
     "port unreachable: no server is listening there (the process is gone)",
     "port unreachable: no server is listening there (the process is gone)"},
    {exit_status::kLoginRefused, "", "login refused: the password is wrong (no command is sent)"},
    {exit_status::kBadReply,
     "the reply is no status reply that can be read (garbage, too long, a player count that "
     "does not fit)",
     "a reply too long to be one of the game's"},
    {exit_status::kNetworkFailure, "any other network failure", "any other network failure"},
    {exit_status::kRepliesCut, "",
     "a command's replies did not end: still coming after 1000 replies or 5 s past the "
     "time-out (what came is printed; nothing more is sent)"},
    {exit_status::kUsage,
     "bad usage, a list that cannot be read, or an address or port that cannot name a server",
     "bad usage, no password, a password file that cannot be read, or an address or port that "
     "cannot name a server"},
    {exit_status::kOutputLost, "the output could not be written (a full disk, a closed pipe)",
     "the output could not be written (a full disk, a closed pipe)"},
};

// The help's list of the statuses `program` exits with, under `heading`: one
// status a line ("  2   port unreachable: ..."), wrapped within 79 columns.
Text ExitStatusHelp(Program program, const Text& heading);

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
