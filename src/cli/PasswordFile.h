#pragma once

#include <cstddef>
#include <string>

#include "base/Text.h"

// The password file of zorbalin-rcon: its first line, in UTF-8.

// The longest first line read; more than the window lets a command be.
inline constexpr std::size_t kLongestPasswordLine = 4096;

// The password (Windows-1250, as the wire takes it) from the start of the
// file: the bytes up to the first line end, read with files::TextFile's
// rules, with a UTF-8 byte-order mark (older Notepad, PowerShell's
// Set-Content -Encoding UTF8) left out. `whole` says the start holds the
// whole first line. Fails with a Failure saying why: "not a UTF-8 text file"
// for UTF-16 or any NUL byte, a first line longer than kLongestPasswordLine.
Text PasswordOfFileStart(const std::string& start, bool whole);

struct PasswordFile {
    Text password;
    // Others than the owner may read the file; worth a warning, as ssh gives
    // for a private key.
    bool readableByOthers = false;
};

// Reads the first line of the file, no more. Fails with a Failure.
PasswordFile ReadPasswordFile(const std::string& path);
