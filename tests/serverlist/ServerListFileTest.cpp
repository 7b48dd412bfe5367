// config.cfg without the window: the default list, loading, and the file
// kept aside when its first name is empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/IntegerText.h"
#include "files/TextFile.h"
#include "serverlist/ServerListFile.h"
#include "support/WorkingFolder.h"

// The default file is checked twice, byte for byte and by loading it back. The expected bytes are
// built from DefaultServers(), so the test fixes the file's format and the number of entries but
// not which servers are listed.
TEST(ServerListFile, DefaultListIsThreeEntriesOfThreeCrLfLines) {
    WorkingFolder folder;
    WriteDefaultServerList("config.cfg");
    std::string expected;
    for (const ServerEntry& server : DefaultServers()) {
        expected += (server.name + "\r\n" + server.address + "\r\n" + server.port + "\r\n").bytes();
    }
    EXPECT_EQ(WorkingFolder::read("config.cfg"), expected);

    ServerTable table;
    // Three entries and not four: the line end after the last port closes that line and does not
    // open another entry. It is an assertion because the checks below index the loaded table.
    ASSERT_EQ(LoadServerList("config.cfg", table), 3);
    EXPECT_EQ(table.serverNames[2], DefaultServers()[2].name);
    EXPECT_EQ(table.serverPorts[0], DefaultServers()[0].port);
}

// The one reading of the format, for the window, zorbalin-query --list and
// the exporter's .cfg targets alike.
TEST(ServerListFile, EntriesAreThreeLinesEachTakenWhole) {
    struct Case {
        const char* why;
        std::vector<Text> lines;
        std::vector<ServerEntry> entries;
    };
    // The number of entries is the number of lines divided by three, rounded up: four lines give
    // two entries, the second with an empty address and port. Contents are not judged, so blanks
    // stay and a port of "x" passes.
    const Case cases[] = {
        {"no lines, no entries", {}, {}},
        {"two whole entries in order",
         {"A", "a", "1", "B", "b", "2"},
         {{"A", "a", "1"}, {"B", "b", "2"}}},
        {"a last entry the lines end inside gets empty fields",
         {"A", "a", "1", "B"},
         {{"A", "a", "1"}, {"B", "", ""}}},
        {"empty entries are entries, for the reader to judge",
         {"", "", "", "C", "c", "x"},
         {{"", "", ""}, {"C", "c", "x"}}},
        {"blanks kept", {" A ", " 1.2.3.4", "26001 "}, {{" A ", " 1.2.3.4", "26001 "}}},
    };
    for (const Case& c : cases) {
        const std::vector<ServerEntry> entries = ParseServerList(c.lines);
        // Stopping on a different size keeps the loop from indexing past the end of c.entries.
        ASSERT_EQ(entries.size(), c.entries.size()) << c.why;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].name, c.entries[i].name) << c.why;
            EXPECT_EQ(entries[i].address, c.entries[i].address) << c.why;
            EXPECT_EQ(entries[i].port, c.entries[i].port) << c.why;
        }
    }
}

TEST(ServerListFile, LoadingTakesEntriesOfThreeLinesUpToThirtyOne) {
    WorkingFolder folder;
    struct Case {
        const char* what;
        std::string bytes;
        int count;
        Text lastName, lastAddress, lastPort;
    };
    // Entries S0 to S39 go in and the table takes the first 31, so the last one loaded is S30 at
    // 10.0.0.30. The surplus is dropped without an error.
    std::string forty;
    for (int i = 0; i < 40; ++i) {
        forty += "S" + std::to_string(i) + "\n10.0.0." + std::to_string(i) + "\n26001\n";
    }
    // Both LF and CR LF end a line, and the last line may lack an end. One more empty line after
    // the last port does count: it is the fourth line, so it opens a second entry whose three
    // fields are empty. The Windows-1250 bytes must come through unconverted.
    const Case cases[] = {
        {"LF lines, blanks kept", "Alfa \n 10.0.0.1\n26001", 1, "Alfa ", " 10.0.0.1", "26001"},
        {"short last entry", "A\r\n1.1.1.1\r\n1\r\nB\r\n", 2, "B", "", ""},
        {"empty line after the last port", "A\r\n1.1.1.1\r\n1\r\n\r\n", 2, "", "", ""},
        {"Windows-1250 name", "\xa3\xf3\x64\xbc\r\nx\r\n2\r\n", 1, "\xa3\xf3\x64\xbc", "x", "2"},
        {"forty entries", forty, 31, "S30", "10.0.0.30", "26001"},
        {"empty file", "", 0, "", "", ""},
    };
    for (const Case& c : cases) {
        WorkingFolder::write("config.cfg", c.bytes);
        ServerTable table;
        ASSERT_EQ(LoadServerList("config.cfg", table), c.count) << c.what;
        // An empty file has no last entry, and c.count - 1 would turn into a huge index after the
        // cast.
        if (c.count > 0) {
            const auto last = static_cast<std::size_t>(c.count - 1);
            EXPECT_EQ(table.serverNames[last], c.lastName) << c.what;
            EXPECT_EQ(table.serverAddresses[last], c.lastAddress) << c.what;
            EXPECT_EQ(table.serverPorts[last], c.lastPort) << c.what;
        }
    }
    // The last case wrote an empty file, and loading must leave it so rather than fill in the
    // default list.
    EXPECT_EQ(WorkingFolder::read("config.cfg"), "") << "loading never writes";
}

TEST(ServerListFile, AnEmptyListIsDeletedAnythingElseIsKeptAsTheBackup) {
    WorkingFolder folder;
    // Three empty lines with mixed line ends hold no text worth keeping, so the file is deleted
    // and no backup appears.
    WorkingFolder::write("config.cfg", "\r\n\n\r\n");
    RemoveEmptyServerList("config.cfg", "config.cfg.bak");
    EXPECT_FALSE(files::Exists("config.cfg"));
    EXPECT_FALSE(files::Exists("config.cfg.bak"));

    // An older backup is replaced.
    WorkingFolder::write("config.cfg.bak", "older");
    // The first line is empty but the second has text, so the file is moved to the backup name
    // with its bytes unchanged, in place of the older backup.
    WorkingFolder::write("config.cfg", "\r\nmoja lista\r\n");
    RemoveEmptyServerList("config.cfg", "config.cfg.bak");
    EXPECT_FALSE(files::Exists("config.cfg"));
    EXPECT_EQ(WorkingFolder::read("config.cfg.bak"), "\r\nmoja lista\r\n");
}

TEST(ServerListFile, AnEmptyListThatStaysIsAFailureWithTheStepAndTheReason) {
    WorkingFolder folder;
    struct Case {
        const char* why;
        std::string config;
        files::Operation failing;
        int error;  // injected; 0 for a folder named like the backup
        EmptyListNotRemoved::Step step;
        Text reason;
    };
    const files::SystemErrors& errors = files::SystemErrorsForTesting();
    // The contents decide which step can fail: a list with some text is renamed, while one with
    // nothing but line ends, or no bytes, is deleted. An access refusal gets its own wording, and
    // another error is reported by its number.
    const Case cases[] = {
        {"a folder named like the backup", "\r\nx\r\n", files::Operation::Rename, 0,
         EmptyListNotRemoved::Step::Rename, "File access denied"},
        {"renaming refused", "\r\nx\r\n", files::Operation::Rename, errors.accessDenied,
         EmptyListNotRemoved::Step::Rename, "File access denied"},
        {"deleting refused", "\r\n", files::Operation::Remove, errors.accessDenied,
         EmptyListNotRemoved::Step::Delete, "File access denied"},
        {"another failure keeps its number", "", files::Operation::Remove, errors.other,
         EmptyListNotRemoved::Step::Delete, "I/O error " + IntToText(errors.other)},
    };
    for (const Case& c : cases) {
        // The first case leaves a folder under the backup's name. Left there, it would block the
        // later renames by itself and hide whether the injected error was reported.
        std::filesystem::remove_all("config.cfg.bak");
        // Here nothing is injected: the folder standing in the way makes the real rename fail.
        if (c.error == 0) {
            std::filesystem::create_directory("config.cfg.bak");
        } else {
            files::FailNextOperationForTesting(c.failing, c.error);
        }
        WorkingFolder::write("config.cfg", c.config);
        try {
            RemoveEmptyServerList("config.cfg", "config.cfg.bak");
            // Reached only when the call returned normally, so a failure that was swallowed does
            // not pass unnoticed.
            ADD_FAILURE() << c.why << ": no failure";
        } catch (const EmptyListNotRemoved& failure) {
            EXPECT_EQ(failure.step(), c.step) << c.why;
            EXPECT_EQ(failure.message(), c.reason) << c.why;
        }
        EXPECT_EQ(WorkingFolder::read("config.cfg"), c.config) << c.why << ": the list stays";
    }
}
