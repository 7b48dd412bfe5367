// Linux's error numbers for the file failures users meet, and what the
// rewrite and the writers' lock do with Linux's files and folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "base/Failure.h"
#include "base/Sleep.h"
#include "files/FileSystem.h"
#include "files/TextFile.h"
#include "support/FailureOf.h"
#include "support/WorkingFolder.h"

namespace {

std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const char* path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path, &info), 0) << path;
    return info.st_mode & 07777;
}

}  // namespace

TEST(TextFileFailures, LinuxErrorsShowTheirMessages) {
    const std::pair<int, const char*> cases[] = {
        {ENOENT, "File not found"},
        {ENOTDIR, "File not found"},
        {EACCES, "File access denied"},
        {EPERM, "File access denied"},
        {EROFS, "File access denied"},
        {EISDIR, "File access denied"},
        {ENAMETOOLONG, "Invalid filename"},
        {EMFILE, "Too many open files"},
        {ENFILE, "Too many open files"},
        {ENOSPC, "Disk full"},
        {EDQUOT, "Disk full"},
        {EIO, "I/O error 5"},
    };
    for (const auto& [error, message] : cases) {
        try {
            files::ThrowError(error);
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message(), message) << "errno " << error;
        }
    }
}

// A FIFO named like the list is refused, not replaced by a plain file. A
// reader is kept open so that a rewrite that opened it would not wait.
TEST(TextFileRewrite, OnlyARegularFileIsReplaced) {
    WorkingFolder folder;
    ASSERT_EQ(::mkfifo("config.cfg", 0644), 0);
    const int reader = ::open("config.cfg", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(FailureOf([] { files::RewriteFile("config.cfg", {"a"}); }), "Not a regular file");
    struct stat info {};
    ASSERT_EQ(::lstat("config.cfg", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"config.cfg"});
    ::close(reader);
}

// A FIFO nobody writes to would keep an open for reading waiting for ever
// (and one nobody reads, an open for writing), a device could act: every
// opening refuses both at once, with the message a rewrite gives.
TEST(TextFileOpening, OnlyARegularFileIsOpenedAndNothingWaits) {
    WorkingFolder folder;
    ASSERT_EQ(::mkfifo("config.cfg", 0644), 0);
    using Mode = files::TextFile::Mode;
    struct Opening {
        const char* why;
        std::function<void(const std::string& path)> open;
    };
    const Opening openings[] = {
        {"reading", [](const std::string& path) { files::TextFile file(path, Mode::Read); }},
        {"rewriting", [](const std::string& path) { files::TextFile file(path, Mode::Rewrite); }},
        {"appending", [](const std::string& path) { files::TextFile file(path, Mode::Append); }},
        {"all lines", [](const std::string& path) { files::ReadAllLines(path); }},
        {"all bytes", [](const std::string& path) { files::ReadAllBytes(path); }},
        {"reading for a change", [](const std::string& path) { files::ReadForChange(path); }},
    };
    for (const std::string path : {"config.cfg", "/dev/null"}) {
        for (const Opening& opening : openings) {
            EXPECT_EQ(FailureOf([&] { opening.open(path); }), "Not a regular file")
                << opening.why << " " << path;
        }
        EXPECT_EQ(files::TextFile::lastByte(path), -1) << path;
    }
    struct stat info {};
    ASSERT_EQ(::lstat("config.cfg", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Writing the new file out to the disk is checked, for the file and for its
// name in the folder.
TEST(TextFileRewrite, FailedSyncsAreReported) {
    WorkingFolder folder;
    struct Case {
        files::Operation operation;
        int error;
        Text shown;
        std::string content;  // the list afterwards
    };
    const Case cases[] = {
        // The new content may not be on the disk: the old list stays.
        {files::Operation::Sync, EIO, "I/O error 5", "old\r\n"},
        {files::Operation::Sync, ENOSPC, "Disk full", "old\r\n"},
        // The list is replaced, but a crash could still bring the old back.
        {files::Operation::SyncFolder, EIO, "I/O error 5", "new\r\n"},
    };
    for (const Case& c : cases) {
        WorkingFolder::write("config.cfg", "old\r\n");
        files::FailNextOperationForTesting(c.operation, c.error);
        EXPECT_EQ(FailureOf([] { files::RewriteFile("config.cfg", {"new"}); }), c.shown) << c.shown;
        EXPECT_EQ(WorkingFolder::read("config.cfg"), c.content) << c.shown;
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"config.cfg"}) << c.shown;
    }
}

// Permissions go onto the new file through its descriptor: when its name is
// swapped for a link while it is written, the link's target keeps its own.
TEST(TextFileRewrite, PermissionsAreSetOnTheNewFileNotOnItsName) {
    WorkingFolder folder;
    WorkingFolder::write("config.cfg", "old\r\n");
    ::chmod("config.cfg", 0644);
    WorkingFolder::write("secret", "s");
    ::chmod("secret", 0600);
    std::string swapped;
    files::system::ReplaceContent("config.cfg", [&](files::system::Handle file) {
        EXPECT_EQ(::write(static_cast<int>(file), "new\r\n", 5), 5);
        for (const std::string& name : FolderNames()) {
            if (name.rfind("config.cfg.", 0) == 0) {
                swapped = name;
                ::unlink(name.c_str());
                ::symlink("secret", name.c_str());
            }
        }
    });
    ASSERT_FALSE(swapped.empty()) << "the new file lies beside the list";
    EXPECT_EQ(ModeOf("secret"), 0600u);
    EXPECT_EQ(WorkingFolder::read("secret"), "s");
}

TEST(TextFileRewrite, TheListKeepsItsPermissions) {
    WorkingFolder folder;
    for (const mode_t mode : {0600u, 0640u, 0664u, 0604u}) {
        WorkingFolder::write("config.cfg", "old\r\n");
        ::chmod("config.cfg", mode);
        files::RewriteFile("config.cfg", {"new"});
        EXPECT_EQ(ModeOf("config.cfg"), mode);
        EXPECT_EQ(WorkingFolder::read("config.cfg"), "new\r\n");
    }
}

// A list shared by a group keeps the group when a user who may not give the
// file away (anyone but root) rewrites it. Root can give the list any owner
// and group to set the case up; the failure of keeping the owner is injected,
// as root would always keep it.
TEST(TextFileRewrite, AListSharedByAGroupKeepsItsGroup) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give the list to another user and group";
    }
    WorkingFolder folder;
    constexpr uid_t kOwner = 4242;
    constexpr gid_t kGroup = 4343;
    struct Case {
        const char* why;
        int injected;  // into Owner; 0 for none
        uid_t owner;
        gid_t group;
    };
    const Case cases[] = {
        {"the owner may be kept", 0, kOwner, kGroup},
        {"only the group may be kept", EPERM, ::geteuid(), kGroup},
    };
    for (const Case& c : cases) {
        WorkingFolder::write("config.cfg", "old\r\n");
        ASSERT_EQ(::chown("config.cfg", kOwner, kGroup), 0);
        ASSERT_EQ(::chmod("config.cfg", 0664), 0);
        if (c.injected != 0) {
            files::FailNextOperationForTesting(files::Operation::Owner, c.injected);
        }
        files::RewriteFile("config.cfg", {"new"});
        struct stat info {};
        ASSERT_EQ(::lstat("config.cfg", &info), 0);
        EXPECT_EQ(info.st_uid, c.owner) << c.why;
        EXPECT_EQ(info.st_gid, c.group) << c.why;
        EXPECT_EQ(info.st_mode & 07777, 0664u) << c.why;
        EXPECT_EQ(WorkingFolder::read("config.cfg"), "new\r\n") << c.why;
    }
}

// The writers' lock is the folder's own: a lock another process holds on the
// folder is honoured, and locking leaves no file behind.
TEST(TextFileLock, AnotherProcessHoldingTheFolderIsWaitedFor) {
    WorkingFolder folder;
    WorkingFolder::write("config.cfg", "a\r\n");
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int dir = ::open(".", O_RDONLY | O_DIRECTORY);
        const bool locked = dir >= 0 && ::flock(dir, LOCK_EX) == 0;
        char byte = locked ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');

    int waits = 0;
    SetSleeperForTesting([&](unsigned) {
        // The other process ends its change while we wait.
        if (++waits == 2) {
            char go = 'g';
            EXPECT_EQ(::write(release[1], &go, 1), 1);
            int status = 0;
            ::waitpid(child, &status, 0);
        }
    });
    {
        files::WriteLock lock("config.cfg");
        EXPECT_EQ(waits, 2);
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"config.cfg"});
        // Held on the folder: another descriptor of it cannot take it.
        const int other = ::open(".", O_RDONLY | O_DIRECTORY);
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
        ::close(other);
    }
    SetSleeperForTesting({});
    const int other = ::open(".", O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "released";
    ::close(other);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) {
        ::close(fd);
    }
}
