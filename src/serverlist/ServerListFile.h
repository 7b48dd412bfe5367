#pragma once

#include <array>
#include <string>
#include <vector>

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

// The entries of the list file's lines (split as files/Lines.h says), for
// every reader of config.cfg: the window, zorbalin-query --list and the
// exporter's .cfg targets. Entries of three lines (name, address, port),
// taken whole, without trimming, in the file's order; when the lines end
// inside an entry, it gets empty fields for the lines it lacks. Nothing is
// checked here: an empty field, a port that is no number or an entry of three
// empty lines is an entry like any other, for the reader to judge.
std::vector<ServerEntry> ParseServerList(const std::vector<Text>& lines);

// Reads the file into the table, as ParseServerList makes the entries. The
// table has room for 31 entries; further entries of a longer file are left
// unread (the file itself is not touched). Returns the number of entries
// stored. Fails with the file error.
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
