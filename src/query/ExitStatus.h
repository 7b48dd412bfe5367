#pragma once

#include "base/Text.h"
#include "query/QueryOutcome.h"

// The exit statuses of the command-line programs, the exporter and the
// watcher, for the scripts and service managers that run them. A run over
// several servers exits with the highest status of any of them, so the
// numbers grow with how much is wrong.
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
// As sysexits.h has it (EX_UNAVAILABLE): zorbalin-exporter could not serve,
// most often because it cannot listen where it was told to.
inline constexpr int kCannotServe = 69;
// As sysexits.h has it (EX_IOERR): standard output could not take what was
// written (a full disk, a closed pipe, /dev/full).
inline constexpr int kOutputLost = 74;

}  // namespace exit_status

// The programs that exit with these statuses.
enum class Program { Query, Rcon, Exporter, Watch };

// One exit status and what it means to each program; an empty meaning: that
// program never exits with it. The --help epilogues are made from this table,
// and a test holds the manual pages and docs/CLI.md to it, so a new status
// is one row here (and its line in those pages).
struct ExitStatusMeaning {
    int status;
    const char* query;
    const char* rcon;
    const char* exporter;
    const char* watch;
};

inline constexpr ExitStatusMeaning kExitStatusMeanings[] = {
    {exit_status::kAnswered, "the server answered", "logged in and every command sent",
     "the help or the version was printed",
     "the help or the version was printed, the configuration is valid (--check), every "
     "server answered (--once), every endpoint took the test message (--test), or the "
     "journal was replayed (--backtest)"},
    {exit_status::kNoAnswer, "no answer in time (or the host name could not be resolved in time)",
     "no answer in time to the login (or the host name could not be resolved in time)", "",
     "--once: a server did not answer in time"},
    {exit_status::kUnreachable,
     "port unreachable: no server is listening there (the process is gone)",
     "port unreachable: no server is listening there (the process is gone)", "",
     "--once: a server's port is unreachable"},
    {exit_status::kLoginRefused, "", "login refused: the password is wrong (no command is sent)",
     "", ""},
    {exit_status::kBadReply,
     "the reply is not a readable status reply (garbage, too long, a player count that does "
     "not fit)",
     "a reply too long to be one of the game's", "",
     "--once: a server's reply is not a readable status reply"},
    {exit_status::kNetworkFailure, "any other network failure", "any other network failure", "",
     "--once: any other network failure; --test: an endpoint did not take the test message"},
    {exit_status::kRepliesCut, "",
     "a command's replies did not end: still coming after 1000 replies or 5 s past the "
     "time-out (what came is printed; nothing more is sent)",
     "", ""},
    {exit_status::kUsage,
     "bad usage, a list that cannot be read, or an address or port that cannot name a server",
     "bad usage, no password, a password file that cannot be read, or an address or port that "
     "cannot name a server",
     "bad usage, or a targets file that cannot be read or names something that is not a "
     "server",
     "bad usage, or a configuration, server list or watch list that cannot be read or is wrong "
     "(the reasons are logged; --check tells them all); --backtest: a rules file that cannot "
     "be read or is wrong, a --server that names no listed server, or a register that cannot "
     "be read"},
    {exit_status::kCannotServe, "", "",
     "it cannot listen where it was told to (the port is in use, or the address is not this "
     "machine's), or the system failed it",
     ""},
    {exit_status::kOutputLost, "the output could not be written (a full disk, a closed pipe)",
     "the output could not be written (a full disk, a closed pipe)", "",
     "the output of --once or --backtest could not be written (a full disk, a closed pipe)"},
};

// What `entry` means to `program`; empty when it never exits with it.
inline const char* MeaningFor(const ExitStatusMeaning& entry, Program program) {
    switch (program) {
        case Program::Query:
            return entry.query;
        case Program::Rcon:
            return entry.rcon;
        case Program::Exporter:
            return entry.exporter;
        case Program::Watch:
            return entry.watch;
    }
    return "";
}

// The help's list of the statuses `program` exits with, under `heading`: one
// status a line ("  2   port unreachable: ..."), wrapped within 79 columns.
Text ExitStatusHelp(Program program, const Text& heading);

// The exit status each failure of an exchange ends zorbalin-query and
// zorbalin-rcon with.
struct FailureExitStatus {
    QueryFailure failure;
    int status;
};

inline constexpr FailureExitStatus kFailureExitStatuses[] = {
    {QueryFailure::NoAnswer, exit_status::kNoAnswer},
    {QueryFailure::PortUnreachable, exit_status::kUnreachable},
    {QueryFailure::BadReply, exit_status::kBadReply},
    // A host that does not exist is the user's to fix, as a port that is not a
    // number is.
    {QueryFailure::BadAddress, exit_status::kUsage},
    {QueryFailure::TooLong, exit_status::kUsage},
    {QueryFailure::Network, exit_status::kNetworkFailure},
};
static_assert(HasOneRowPerFailure(kFailureExitStatuses));

// The exit status for an outcome: kAnswered, or the failure's row.
int ExitStatusOf(const QueryOutcome& outcome);
