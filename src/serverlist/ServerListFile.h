#pragma once

#include <array>
#include <string>

#include "base/Failure.h"
#include "serverlist/ServerTable.h"

// The list lives beside the user, in the working directory.
inline const std::string kServerListFile = "config.cfg";
// Where the empty-list rule keeps a file it would otherwise delete.
inline const std::string kServerListBackup = "config.cfg.bak";

struct ServerEntry {
    Text name;
    Text address;
    Text port;
};

// The servers written when the list file is missing.
const std::array<ServerEntry, 3>& DefaultServers();

// Creates the file with the default servers, three lines each, every line
// ending in CR LF. Fails with the file error.
void WriteDefaultServerList(const std::string& path);

// Reads the file into the table, entries of three lines (name, address,
// port). The end of the file is tested only before an entry's first line, so
// a file ending inside an entry gives that entry empty fields. Lines are taken
// whole, without trimming. The table has room for 31 entries; further entries
// of a longer file are left unread (the file itself is not touched). Returns
// the number of entries stored. Fails with the file error.
int LoadServerList(const std::string& path, ServerTable& table);

// The file when its first name is empty: one that holds nothing but line
// breaks is deleted; one that holds anything else is renamed to the backup
// name (replacing an older backup), so nothing the user wrote is lost. Fails
// with EmptyListNotRemoved when the file stays: every start would otherwise
// find it again.
void RemoveEmptyServerList(const std::string& path, const std::string& backupPath);

// The file failure that kept an empty list in place, and which step failed.
class EmptyListNotRemoved : public Failure {
public:
    enum class Step { Delete, Rename };
    EmptyListNotRemoved(Step step, const Failure& reason)
        : Failure(reason.message()), m_step(step) {}
    Step step() const { return m_step; }

private:
    Step m_step;
};
