#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Files a user names on the command line (the password file, server lists).
// Anything may be named there: a device that never ends, a directory, a FIFO
// that nobody writes to, a pipe from the shell's process substitution. They
// are read with a bound, and nothing waits for a writer that is not there.
// One file per system: InputFilePosix.cpp, InputFileWindows.cpp. Their lines
// split as a text file's do (files/Lines.h).
namespace files {

struct InputFileStart {
    // The bytes from the start of the file, at most the limit.
    std::string bytes;
    // Nothing was left unread: the file ended, or the stop byte was read,
    // within the limit.
    bool whole = false;
    // A regular file that others than its owner (group or everyone) may
    // read; never on Windows, whose permissions have no such simple form.
    bool readableByOthers = false;
    // The same for writing: whoever may write a configuration decides what
    // the program does with the secrets in it.
    bool writableByOthers = false;
};

// Reads from the start of the file to its end, or up to and including the
// first `stop` byte when one is given, but never more than `limit` bytes.
// A FIFO with no writer reads as empty. Fails with a Failure: the file
// error's message, or "it is a directory".
InputFileStart ReadInputFile(const std::string& path, std::size_t limit, int stop = -1);

// The reading loop both systems' ReadInputFile share. `readSome` reads at
// most `most` bytes into `into` and gives how many came, 0 at the end; it
// fails by itself. `whole` tells as InputFileStart's does.
struct BoundedRead {
    std::string bytes;
    bool whole = false;
};
BoundedRead ReadBounded(const std::function<std::size_t(char* into, std::size_t most)>& readSome,
                        std::size_t limit, int stop);

}  // namespace files
