#include "serverlist/ServerListFile.h"

#include "files/TextFile.h"

const std::array<ServerEntry, 3>& DefaultServers() {
    static const std::array<ServerEntry, 3> servers = {{
        {"IGI2 PL", "igi2.example.net", "26001"},
        {"www.igi2-serwery.example.org", "198.51.100.24", "30000"},
        {"igi2.example.com (CTF)", "203.0.113.7", "26001"},
    }};
    return servers;
}

void WriteDefaultServerList(const std::string& path) {
    files::TextFile file(path, files::TextFile::Mode::Rewrite);
    for (const ServerEntry& server : DefaultServers()) {
        file.writeLine(server.name);
        file.writeLine(server.address);
        file.writeLine(server.port);
    }
    file.close();
}

int LoadServerList(const std::string& path, ServerTable& table) {
    files::TextFile file(path, files::TextFile::Mode::Read);
    int count = 0;
    while (count < kServerSlots && !file.atEnd()) {
        const auto i = static_cast<std::size_t>(count);
        table.serverNames[i] = file.readLine();
        table.serverAddresses[i] = file.readLine();
        table.serverPorts[i] = file.readLine();
        ++count;
    }
    file.close();
    return count;
}

void RemoveEmptyServerList(const std::string& path, const std::string& backupPath) {
    bool holdsText = false;
    {
        // Bytes, not lines: whatever follows a Ctrl-Z was written by the user too.
        const Text bytes = files::ReadAllBytes(path);
        for (const char byte : bytes) {
            if (byte != '\r' && byte != '\n') {
                holdsText = true;
                break;
            }
        }
    }
    try {
        if (holdsText) {
            files::RenameOrFail(path, backupPath);
        } else {
            files::RemoveOrFail(path);
        }
    } catch (const Failure& failure) {
        // Gone all the same (another program removed it): the next start
        // writes the default list, as the user is told.
        if (!files::Exists(path)) {
            return;
        }
        throw EmptyListNotRemoved(
            holdsText ? EmptyListNotRemoved::Step::Rename : EmptyListNotRemoved::Step::Delete,
            failure);
    }
}
