#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Text.h"

// The game's usual port, taken when an argument names none.
inline constexpr std::int32_t kDefaultServerPort = 26001;

// One server to talk to, as the user named it. Texts are Windows-1250.
struct ServerAddress {
    Text host;
    std::int32_t port = kDefaultServerPort;
    Text name;  // the server list's name; empty for a server named by an argument
};

// "host:port", as messages name the server.
Text Describe(const ServerAddress& server);

// "HOST" or "HOST:PORT" (split at the last colon). The port is read with the
// program's one integer conversion, as the window reads a port from the
// server list, and must lie in 1 .. 65535; the host must not be empty.
// nullopt with the reason in `problem` otherwise.
std::optional<ServerAddress> ParseServerArgument(const Text& argument, Text& problem);

// The longest server list read: some tens of thousands of entries.
inline constexpr std::size_t kLongestServerList = 1024 * 1024;

// The servers of a server list file (config.cfg), in its order, read as the
// window reads the file, every entry of it (the window's table holds only
// the first 31). An entry of three empty lines, as a trailing blank line
// makes, is no server and is left out. Fails with a Failure when the file
// cannot be read or is longer than kLongestServerList, or an entry's address
// or port cannot name a server; the message says which entry.
std::vector<ServerAddress> ServersOfList(const std::string& path);

// The servers of a list file a user names (zorbalin-exporter's targets,
// zorbalin-watch's list): a server list in the window's format when the
// file's name ends in ".cfg" (ServersOfList, with the list's names), or else
// a plain list of HOST[:PORT], one a line, where blank lines and lines
// starting with "#" are left out. Read with the same bound. Fails with a
// Failure that names the line or entry that cannot name a server (the file
// itself is the caller's to name).
std::vector<ServerAddress> ServersOfFile(const std::string& path);
