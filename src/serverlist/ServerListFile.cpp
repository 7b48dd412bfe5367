/*
 * Turns the list file into table entries and back, three lines to an entry. Loading reads lines,
 * lets ParseServerList group them and copies the result field by field into the table's parallel
 * arrays. The other functions create the file from the built-in servers, or clear away one whose
 * list is empty.
 */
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

std::vector<ServerEntry> ParseServerList(const std::vector<Text>& lines) {
    // An index past the end gives an empty text, which is how a short last entry gets its missing
    // fields.
    const auto line = [&lines](std::size_t i) { return i < lines.size() ? lines[i] : Text(); };
    std::vector<ServerEntry> entries;
    // Rounds up so a short last entry counts: 4 lines give (4 + 2) / 3 = 2 entries.
    entries.reserve((lines.size() + 2) / 3);
    for (std::size_t first = 0; first < lines.size(); first += 3) {
        entries.push_back(
            {.name = line(first), .address = line(first + 1), .port = line(first + 2)});
    }
    return entries;
}

int LoadServerList(const std::string& path, ServerTable& table) {
    // Reading stops at 3 * 31 = 93 lines, so at most 31 entries come back and the copy loop below
    // stays within the table's arrays.
    constexpr std::size_t kLinesRead = 3 * static_cast<std::size_t>(kServerSlots);
    std::vector<Text> lines;
    files::TextFile file(path, files::TextFile::Mode::Read);
    while (lines.size() < kLinesRead && !file.atEnd()) {
        lines.push_back(file.readLine());
    }
    file.close();
    const std::vector<ServerEntry> entries = ParseServerList(lines);
    // Slots after the last entry are not written and keep what the table held before.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        table.serverNames[i] = entries[i].name;
        table.serverAddresses[i] = entries[i].address;
        table.serverPorts[i] = entries[i].port;
    }
    return static_cast<int>(entries.size());
}

void RemoveEmptyServerList(const std::string& path, const std::string& backupPath) {
    bool holdsText = false;
    {
        // Bytes, not lines: whatever follows a Ctrl-Z was written by the user too.
        const Text bytes = files::ReadAllBytes(path);
        for (const char byte : bytes) {
            // One space is enough to count as text, so such a file is renamed, not deleted.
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
