#pragma once

#include <string>
#include <vector>

#include "query/ServerAddress.h"

// The servers an exporter may probe. With a list, a /probe for any other
// address is refused, so an exporter that others can reach cannot be made to
// send datagrams anywhere they like.
class TargetList {
public:
    // Every target allowed: no list was given.
    TargetList() = default;
    explicit TargetList(std::vector<ServerAddress> allowed);

    // Whether `target` is one of the list's servers: the same port, and the
    // same host name or address (letters of a name in either case).
    bool allows(const ServerAddress& target) const;

    bool restricted() const { return m_restricted; }
    const std::vector<ServerAddress>& servers() const { return m_allowed; }

    // The file the list was read from, to read again on a reload; empty for
    // no list, or one made in memory.
    const std::string& file() const { return m_file; }

private:
    friend TargetList LoadTargetList(const std::string& path);

    bool m_restricted = false;
    std::string m_file;
    std::vector<ServerAddress> m_allowed;
};

// The list in a file, as ServersOfFile (query/ServerAddress.h) reads it: a
// server list in the window's format or plain HOST[:PORT] lines. Fails with a
// Failure that names the file and the line or entry that cannot name a
// server.
TargetList LoadTargetList(const std::string& path);
