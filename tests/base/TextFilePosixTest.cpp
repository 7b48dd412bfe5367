// Linux's error numbers for the file failures users meet.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

#include "Failure.h"
#include "TextFile.h"

// Passes each errno to ThrowError and compares the message of the Failure it raises. Several
// numbers share one message: ENOENT and ENOTDIR both read as a missing file. EIO has no wording of
// its own and shows its number, 5 on Linux.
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
            // The errno is printed because the message alone would not tell which row failed.
            EXPECT_EQ(failure.message(), message) << "errno " << error;
        }
    }
}
