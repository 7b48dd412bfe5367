#include "exporter/TargetList.h"

#include <algorithm>

#include "base/Failure.h"
#include "base/Strings.h"

TargetList::TargetList(std::vector<ServerAddress> allowed)
    : m_restricted(true), m_allowed(std::move(allowed)) {}

bool TargetList::allows(const ServerAddress& target) const {
    if (!m_restricted) {
        return true;
    }
    return std::any_of(m_allowed.begin(), m_allowed.end(), [&](const ServerAddress& server) {
        return server.port == target.port && EqualsIgnoringAsciiCase(server.host, target.host);
    });
}

TargetList LoadTargetList(const std::string& path) {
    // Every failure names the file, a missing one too: the exporter's
    // journal has no other way of telling which list it was given.
    try {
        TargetList list(ServersOfFile(path));
        list.m_file = path;
        return list;
    } catch (const Failure& failure) {
        throw Failure(cp1250::FromUtf8(path) + ": " + failure.message());
    }
}
