#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/Text.h"
#include "query/ServerAddress.h"

// The remote-administration passwords of the servers zorbalin-watch
// administers: one line each, HOST:PORT:PASSWORD, the host and port as the
// server list gives them, and everything after the second colon the password,
// byte for byte to the line's end (so it may hold colons, spaces and "#").
// Lines starting with "#" and blank lines are left out; CR LF or LF; a UTF-8
// byte-order mark is dropped. The file is UTF-8, as every file of ours; the
// password goes to the server in Windows-1250, as the window sends a typed
// one.
//
// The file is taken whole or not at all: any problem refuses it, so that a
// mistake never leaves some servers administered and others silently not.
// No problem ever repeats a password, nor anything of a line after its second
// colon.

// A password, which has no way to be printed: only the login reads it.
class Password {
public:
    explicit Password(Text value) : m_value(std::move(value)) {}
    const Text& reveal() const { return m_value; }

private:
    Text m_value;
};

// One administered server: its index in the server list and its password.
struct ServerPassword {
    std::size_t server = 0;
    Password password;
};

struct PasswordsReading {
    // In the file's order; empty whenever there is a problem.
    std::vector<ServerPassword> passwords;
    // "PATH:LINE: what is wrong", or "PATH: ..." for the whole file.
    std::vector<std::string> problems;
};

// More than a list of thousands of servers needs.
inline constexpr std::size_t kLongestPasswordsFile = 64 * 1024;

// The file's text as read from `path` (which only names it in the problems),
// for `servers`, the server list.
PasswordsReading ParsePasswords(const std::string& content, const std::string& path,
                                const std::vector<ServerAddress>& servers);

// Reads the file at `path` (bounded), refusing it as the configuration is
// refused while others than its owner may read or write it. A file that is
// not there is no problem unless `mustExist` (the configuration names it):
// then no server is administered.
PasswordsReading ReadPasswordsFile(const std::string& path, bool mustExist,
                                   const std::vector<ServerAddress>& servers);
