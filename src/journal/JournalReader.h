#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "journal/JournalFiles.h"
#include "journal/JournalFormat.h"

// Reads a server's poll journal back, as a replay of its history wants it:
// its records between two times, day by day and, within a day, in the
// order they were recorded. Files being written read as far as they were
// written; damage is skipped (JournalFormat.h) and counted, never thrown.
namespace journal {

class JournalReader {
public:
    // `folder` is the journal's (JournalFolderFor the register's file).
    JournalReader(std::filesystem::path folder, Server server);

    // Gives each record with from <= at < until.
    ReadDamage forEach(WallTime from, WallTime until,
                       const std::function<void(const Record&)>& each) const;
    std::vector<Record> records(WallTime from, WallTime until) const;

private:
    std::filesystem::path m_serverFolder;
};

}  // namespace journal
