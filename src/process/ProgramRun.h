#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Running another program, as zorbalin-watch runs an administrator's hook:
// never through a shell, so that what a rule puts in an argument (a server's
// name, a player's nick) is only ever that argument, with standard input
// empty, the output kept up to a bound and a time limit past which the
// program is killed. One file per system does the running
// (ProgramRunPosix.cpp, ProgramRunWindows.cpp).
namespace process {

struct ProgramLimits {
    // Past this the program is killed (on POSIX its process group with it)
    // and the run says it timed out.
    std::chrono::milliseconds timeLimit{60000};
    // How much of the output is kept; the rest is only counted.
    std::size_t keptOutputBytes = 16 * 1024;
};

struct ProgramRun {
    // False when the program could not be started at all (no such program,
    // not allowed to run it): `startError` says why, in the system's words.
    bool started = false;
    std::string startError;
    // Killed at the time limit; then neither exitCode nor signal is set.
    bool timedOut = false;
    // How it ended by itself: its exit status, or (POSIX) the signal that
    // ended it.
    std::optional<int> exitCode;
    std::optional<int> signal;
    // Standard output and standard error as they came, interleaved, the
    // first keptOutputBytes of them; outputBytes counts all.
    std::string output;
    std::uint64_t outputBytes = 0;

    bool succeeded() const { return started && !timedOut && exitCode == 0; }
};

// Runs argv[0] with the arguments argv[1..], each passed as it is (UTF-8),
// and waits for it to end, never longer than the time limit and a short
// grace for the kill. argv[0] is an absolute path or a name looked up as the
// system looks up a program (PATH; on Windows also the program's folder and
// ".exe"). An empty argv starts nothing.
ProgramRun RunProgram(const std::vector<std::string>& argv, const ProgramLimits& limits);

// The command line that makes a program built with the Microsoft C runtime
// (or MinGW's) read exactly `argv` back: each argument in double quotes when
// it is empty or holds a blank, a tab or a quote, a quote inside escaped with
// a backslash and the backslashes before a quote, or before the closing
// quote, doubled. argv[0] is only quoted, as the runtime reads the program's
// name without escapes; it may hold no quote. Portable so that its rules are
// tested on every system.
std::string WindowsCommandLine(const std::vector<std::string>& argv);

// The output kept as the limits say: appends what fits of `bytes` to `run`
// and counts them all.
void KeepOutput(ProgramRun& run, const char* bytes, std::size_t size, const ProgramLimits& limits);

}  // namespace process
