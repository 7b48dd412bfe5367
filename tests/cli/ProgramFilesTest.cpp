// The files both programs are told to read, run as scripts run them: the
// password file of zorbalin-rcon and the server lists of zorbalin-query,
// whatever the user names there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/ProgramRun.h"
#include "standin/StandinServer.h"
#include "support/WorkingFolder.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const char kPassword[] = "Tajne-hasło";

struct FileCase {
    const char* why;
    const char* program;
    QStringList arguments;  // the server is added at the end
    // A piece of standard error, not the whole of it.
    const char* says;
};

// Every one of these ends with 64 and its reason before anything is sent,
// and none of them hangs or runs out of memory.
TEST(ProgramFiles, WhatCannotBeReadAsAPasswordFileOrAListEndsWith64AndSaysWhy) {
    // The real port is known only from server.port() after start(), as 0 names none.
    standin::StandinServer server({.port = 0, .password = PL(kPassword), .seed = 1});
    server.start();
    WorkingFolder folder;
    // Fatal on failure: without the FIFO its case would only repeat the one for a missing file.
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    std::filesystem::create_directory("folder");
    // The length is given because the string would otherwise end at the first NUL.
    WorkingFolder::write("utf16", std::string("\xFF\xFET\0a\0j\0n\0e\0\r\0\n\0", 14));
    // No line end and more than the 4096 bytes allowed, so the line's length is what gets refused.
    WorkingFolder::write("long", std::string(5000, 'x'));
    // One byte past the bound: 1,048,577 where 1,048,576 is 1 MiB.
    WorkingFolder::write("huge.cfg", std::string(1024 * 1024 + 1, '\n'));
    const auto pw = [](const char* file) {
        return QStringList{QStringLiteral("--password-file"), QString::fromUtf8(file)};
    };
    const auto list = [](const char* file) {
        return QStringList{QStringLiteral("--list"), QString::fromUtf8(file)};
    };
    // /dev/zero appears twice with different reasons: as a password its NULs are no text, as a
    // list it runs into the size bound. A plain open of a FIFO for reading waits for a writer; a
    // program that did so would still be running when exitStatus() gives up after 30 seconds.
    const std::vector<FileCase> cases = {
        {"a device that never ends", ZB_RCON_EXECUTABLE, pw("/dev/zero"),
         "the password file '/dev/zero': not a UTF-8 text file"},
        {"a FIFO nobody writes to", ZB_RCON_EXECUTABLE, pw("fifo"), "the password is empty"},
        {"a directory", ZB_RCON_EXECUTABLE, pw("folder"),
         "the password file 'folder': it is a directory"},
        {"UTF-16, as PowerShell's Out-File writes", ZB_RCON_EXECUTABLE, pw("utf16"),
         "the password file 'utf16': not a UTF-8 text file"},
        {"a first line without end", ZB_RCON_EXECUTABLE, pw("long"),
         "its first line is longer than 4096 bytes"},
        {"a missing file", ZB_RCON_EXECUTABLE, pw("missing"),
         "the password file 'missing': File not found"},
        {"a device that never ends", ZB_QUERY_EXECUTABLE, list("/dev/zero"),
         "the server list '/dev/zero': it is longer than 1 MiB"},
        {"a list longer than any", ZB_QUERY_EXECUTABLE, list("huge.cfg"),
         "it is longer than 1 MiB, more than any server list"},
        {"a directory", ZB_QUERY_EXECUTABLE, list("folder"),
         "the server list 'folder': it is a directory"},
        {"a missing file", ZB_QUERY_EXECUTABLE, list("missing"),
         "the server list 'missing': File not found"},
    };
    for (const FileCase& c : cases) {
        // The server goes last, after the options, and is a live one, so a program that carried on
        // regardless would show in the count at the end.
        ProgramRun run(c.program, c.arguments + QStringList{LoopbackServer(server.port())});
        const std::string shown =
            std::string(c.why) + ": " + c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.exitStatus(), 64) << shown;
        EXPECT_THAT(run.err(), HasSubstr(c.says)) << shown;
        EXPECT_EQ(run.out(), "") << shown;
    }
    // A FIFO without a writer is an empty list: the servers named beside it
    // are still asked.
    ProgramRun query(ZB_QUERY_EXECUTABLE,
                     {QStringLiteral("--list"), QStringLiteral("fifo"), QStringLiteral("--json"),
                      LoopbackServer(server.port())});
    EXPECT_EQ(query.exitStatus(), 0) << query.err();
    EXPECT_EQ(query.outLines().size(), 1u);
    server.waitForReceived(1, std::chrono::seconds(10));
    // The count covers the whole test: ten refused runs that sent nothing and this one query.
    EXPECT_EQ(server.receivedCount(), 1u) << "only that query reached the server";
}

// Gives each test its own folder and a running server that expects kPassword, so a run ending with
// 0 has also logged in.
class PasswordFileTest : public ::testing::Test {
protected:
    PasswordFileTest() : m_server({.port = 0, .password = PL(kPassword), .seed = 1}) {
        m_server.start();
    }
    QString target() const { return LoopbackServer(m_server.port()); }
    // The stand-in writes its record after replying, so the program may have
    // ended before it.
    Text lastLogin(std::size_t logins = 1) const {
        // Counted from the server's start, so a test with several runs has to pass their number to
        // get the latest. When nothing arrives in time the result is an empty Text, which fails
        // the comparison without reading past an empty record.
        m_server.waitForReceived(logins, std::chrono::seconds(10));
        const auto record = m_server.received();
        return record.empty() ? Text() : record.back().bytes;
    }

    // Not used by name, but the tests' relative file names depend on it being there.
    WorkingFolder m_folder;
    standin::StandinServer m_server;
};

TEST_F(PasswordFileTest, AUtf8ByteOrderMarkIsNotPartOfThePassword) {
    WorkingFolder::write("password", std::string("\xEF\xBB\xBF") + kPassword + "\r\n");
    ::chmod("password", 0600);
    ProgramRun rcon(ZB_RCON_EXECUTABLE,
                    {QStringLiteral("--password-file"), QStringLiteral("password"), target()});
    EXPECT_EQ(rcon.exitStatus(), 0) << rcon.err();
    // The login is a slash and the password; a mark left in would show between the two.
    EXPECT_EQ(lastLogin(), PL("/Tajne-hasło"));
    // Holds only because of the chmod to 0600 above; a mode that lets others read the file brings
    // a warning.
    EXPECT_EQ(rcon.err(), "");
}

TEST_F(PasswordFileTest, APipeFromProcessSubstitutionIsRead) {
    // In the script $0 is the program, $1 the password and $2 the server. Bash is named outright
    // because a plain sh need not know <(...), which hands the program a path to a pipe in place
    // of a regular file.
    ProgramRun rcon("/bin/bash",
                    {QStringLiteral("-c"),
                     QStringLiteral("\"$0\" --password-file <(printf '%s\\n' \"$1\") \"$2\""),
                     QStringLiteral(ZB_RCON_EXECUTABLE), QString::fromUtf8(kPassword), target()});
    EXPECT_EQ(rcon.exitStatus(), 0) << rcon.err();
    EXPECT_EQ(lastLogin(), PL("/Tajne-hasło"));
    EXPECT_THAT(rcon.err(), Not(HasSubstr("warning")));
}

TEST_F(PasswordFileTest, AFileOthersMayReadIsUsedWithAWarning) {
    WorkingFolder::write("password", std::string(kPassword) + "\n");
    // Only the read bits of group and others count: 0640 and 0604 have one, while 0620 adds just
    // the group's write bit and stays quiet.
    const std::vector<std::tuple<mode_t, bool, const char*>> cases = {
        {0600, false, "the owner alone"},
        {0400, false, "the owner alone, read-only"},
        {0640, true, "the group may read it"},
        {0604, true, "everyone may read it"},
        {0620, false, "the group may write but not read it"},
    };
    for (const auto& [mode, warned, why] : cases) {
        ASSERT_EQ(::chmod("password", mode), 0);
        ProgramRun rcon(ZB_RCON_EXECUTABLE,
                        {QStringLiteral("--password-file"), QStringLiteral("password"), target()});
        EXPECT_EQ(rcon.exitStatus(), 0) << why << rcon.err();
        // Compared with the flag, the search checks both ways: the warning is there when due and
        // absent when not.
        EXPECT_EQ(rcon.err().find("zorbalin-rcon: warning: others than its owner may read the "
                                  "password file 'password' (chmod 600 it)") != std::string::npos,
                  warned)
            << why << ": " << rcon.err();
    }
}

// The window's table holds 31 servers; a script's list is read whole.
TEST(ProgramFiles, AListLongerThanTheWindowsIsAskedWhole) {
    standin::StandinServer server;
    server.start();
    WorkingFolder folder;
    std::string list;
    constexpr int kEntries = 40;
    for (int n = 1; n <= kEntries; ++n) {
        // An entry is three lines: name, address, port. They share one server, so its count shows
        // how many entries were asked.
        list += "Serwer " + std::to_string(n) + "\r\n127.0.0.1\r\n" +
                std::to_string(server.port()) + "\r\n";
    }
    WorkingFolder::write("config.cfg", list);
    ProgramRun query(ZB_QUERY_EXECUTABLE, {QStringLiteral("--json"), QStringLiteral("--list"),
                                           QStringLiteral("config.cfg")});
    EXPECT_EQ(query.exitStatus(), 0) << query.err();
    const std::vector<std::string> lines = query.outLines();
    // Fatal, because lines.back() needs a line to look at.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kEntries));
    EXPECT_THAT(lines.back(), HasSubstr("\"name\":\"Serwer 40\""));
    // The last records may still be on their way when the program has ended.
    server.waitForReceived(kEntries, std::chrono::seconds(10));
    EXPECT_EQ(server.receivedCount(), static_cast<std::size_t>(kEntries));
}

}  // namespace
