#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Translation.h"
#include "register/PlayerRegister.h"
#include "register/RegisterFixture.h"
#include "support/EnvironmentVariable.h"

namespace {

using namespace register_test;

// The mask drops the file type and keeps the permission bits. If stat() fails, the zeroed struct
// gives 0, which matches none of the expected modes.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(RegisterFilePosix, LivesInTheUsersDataFolder) {
    struct Case {
        const char* xdgDataHome;  // nullptr: unset
        const char* expected;
        const char* why;
    };
    const Case cases[] = {
        {"/data/ala", "/data/ala/zorbalin/register.sqlite", "XDG_DATA_HOME says where"},
        {nullptr, "/home/ala/.local/share/zorbalin/register.sqlite", "its default"},
        {"", "/home/ala/.local/share/zorbalin/register.sqlite", "empty is unset"},
        {"relative/data", "/home/ala/.local/share/zorbalin/register.sqlite",
         "a relative path is ignored"},
    };
    EnvironmentVariable home("HOME", "/home/ala");
    for (const Case& c : cases) {
        EnvironmentVariable data("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(reg::DefaultRegisterFile(), std::filesystem::path(c.expected)) << c.why;
    }
}

// Only the user reads the register, its journal and its folders.
TEST(RegisterFilePosix, OnlyTheUserMayReadIt) {
    RegisterFolder folder;
    // With a umask of 077 even a file asked for as 0666 would come out as 0600 and hide a mistake.
    // With 0 the modes are those the register asked for.
    const mode_t umask = ::umask(0);  // the widest the system would allow
    reg::PlayerRegister playerRegister(folder.file);
    playerRegister.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));
    ::umask(umask);
    EXPECT_EQ(ModeOf(folder.file), 0600u);
    // The -wal and -shm files are there because the register is still open; SQLite normally
    // removes them when the last connection closes.
    EXPECT_EQ(ModeOf(folder.withSuffix("-wal")), 0600u);
    EXPECT_EQ(ModeOf(folder.withSuffix("-shm")), 0600u);
    EXPECT_EQ(ModeOf(folder.file.parent_path()), 0700u);
    EXPECT_EQ(ModeOf(folder.file.parent_path().parent_path()), 0700u);
}

// A register file that exists with a mode others may read (made by another
// program, copied in) is made the user's only on open, journals too.
TEST(RegisterFilePosix, AnOpenedFileBecomesTheUsersOnly) {
    RegisterFolder folder;
    {
        reg::PlayerRegister playerRegister(folder.file);
        playerRegister.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        ::chmod(folder.withSuffix(suffix).c_str(), 0644);
    }
    ::chmod(folder.withSuffix("-wal").c_str(), 0664);
    reg::PlayerRegister playerRegister(folder.file);
    playerRegister.answeredPoll(kServerX, At(3), Listed({{"A", 1}}));
    EXPECT_EQ(ModeOf(folder.file), 0600u);
    for (const char* suffix : {"-wal", "-shm"}) {
        if (std::filesystem::exists(folder.withSuffix(suffix))) {
            EXPECT_EQ(ModeOf(folder.withSuffix(suffix)), 0600u) << suffix;
        }
    }
}

// What the register does in a folder it may not write, run in a child
// process as a user without root's right to write anywhere. Returns what
// went wrong, or nothing.
std::string InAReadOnlyFolder(const std::filesystem::path& file) {
    reg::PlayerRegister playerRegister(file);
    playerRegister.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));
    // A second poll three seconds later, to show that a lasting failure gives no second notice.
    playerRegister.answeredPoll(kServerX, At(3), Listed({{"A", 1}}));
    const auto notice = playerRegister.takeNotice();
    const Text expected = WithArg(PL("Rejestr graczy niedostępny: brak prawa zapisu do pliku %1"),
                                  Text::FromBytes(file.string()));
    if (notice != expected) {
        return "notice: " + (notice ? cp1250::ToUtf8(*notice) : "none");
    }
    if (playerRegister.takeNotice()) {
        return "a second notice";
    }
    if (std::filesystem::exists(file)) {
        return "a file was made";
    }
    return {};
}

TEST(RegisterFilePosix, AReadOnlyFolderIsOneNoticeAndPollingGoesOn) {
    RegisterFolder folder;
    const auto readOnly = folder.file.parent_path();
    // Made in advance so that its mode can be set: 0555 allows entering but not writing. The top
    // folder gets 0755 so that another user can pass through it.
    std::filesystem::create_directories(readOnly);
    ::chmod(readOnly.c_str(), 0555);
    ::chmod(folder.folder.path().c_str(), 0755);

    // Giving up root can't be undone, so it happens in a child and the parent keeps its rights.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The group is changed first, since after setuid() the process may no longer change it.
    if (child == 0) {
        // Root writes into any folder: the child becomes nobody.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            std::fputs("cannot become nobody\n", stderr);
            std::_Exit(2);
        }
        const std::string problem = InAReadOnlyFolder(folder.file);
        if (!problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
        }
        // _Exit() runs no destructors or exit handlers, so the child neither removes the folder
        // the parent still uses nor ends the test run a second time.
        std::_Exit(problem.empty() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(readOnly.c_str(), 0755);
    // WIFEXITED comes first because a child killed by a signal has no exit code to trust.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's complaint is above";
}

// The sqlite3 shell on the file, as an administrator backing it up runs it:
// its exit status.
int RunSqliteShell(const std::filesystem::path& file, const char* sql) {
    std::string path = file.string();
    std::string statement = sql;
    char program[] = "sqlite3";
    char* arguments[] = {program, path.data(), statement.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two registers of one program on one file (the service's workers, the
// window's register window) and another program that reads the file and
// closes: that one must see that the file is still in use. On POSIX a
// process loses every lock it holds on a file when it closes any descriptor
// of it; a second connection that opened the file once more for a look
// dropped the first one's, the other program took itself for the last one
// and deleted the journal (-wal) under them, and every later write was lost.
TEST(RegisterFilePosix, AnotherProgramReadingTheFileLeavesItsJournalInUse) {
    RegisterFolder folder;
    reg::PlayerRegister first(folder.file);
    first.answeredPoll(kServerX, At(0), Listed({{"Ala", 1}}));
    reg::PlayerRegister second(folder.file);
    second.answeredPoll(kServerY, At(0), Listed({{"Ola", 1}}));

    ASSERT_EQ(RunSqliteShell(folder.file, "SELECT count(*) FROM servers"), 0);
    EXPECT_TRUE(std::filesystem::exists(folder.withSuffix("-wal")));

    first.answeredPoll(kServerX, At(30), Listed({{"Ala", 1}, {"Ewa", 2}}));
    reg::PlayerRegister later(folder.file);
    EXPECT_EQ(later.findPlayers("Ewa").size(), 1u) << "a write after the other program closed";
}

}  // namespace
