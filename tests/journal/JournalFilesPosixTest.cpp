/*
 * Checks on a POSIX system what journal folders and files look like to other users: permissions
 * that leave access to the owner alone, and a refusal to write through a symbolic link. The first
 * test goes through PollJournal, the second calls the system functions directly, where 0 means
 * success.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "journal/JournalFiles.h"
#include "journal/PollJournal.h"
#include "support/WorkingFolder.h"

namespace journal {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(JournalFilesPosix, FoldersAndFilesAreTheOwnersOnlyWhateverTheUmask) {
    WorkingFolder working;
    // With an umask of 0 nothing is masked out, so the modes found are exactly those the journal
    // asks for.
    const mode_t previous = ::umask(0);
    const fs::path folder = fs::path(working.path()) / "register.journal";
    {
        PollJournal poll(folder, 7);
        // A default WallTime is the epoch, hence the day file 1970-01-01.zst.
        poll.record({.host = "192.0.2.10", .port = 26001}, WallTime{}, "x");
    }
    ::umask(previous);
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(folder / "192.0.2.10_26001"), 0700u);
    EXPECT_EQ(ModeOf(folder / "192.0.2.10_26001" / "1970-01-01.zst"), 0600u);
}

TEST(JournalFilesPosix, ASymbolicLinkInAFilesPlaceIsNotFollowed) {
    WorkingFolder working;
    const fs::path folder = fs::path(working.path()) / "server";
    ASSERT_EQ(system::MakeFolder(folder), 0);
    WorkingFolder::write("target", "theirs");
    fs::create_symlink(fs::path(working.path()) / "target", folder / "2027-01-04.zst");
    EXPECT_NE(system::Append(folder / "2027-01-04.zst", "ours"), 0);
    EXPECT_EQ(WorkingFolder::read("target"), "theirs");
    EXPECT_EQ(system::MakeFolder(folder), 0) << "an existing folder is fine";
    EXPECT_NE(system::MakeFolder(fs::path(working.path()) / "target"), 0) << "a file is none";
}

}  // namespace
}  // namespace journal
