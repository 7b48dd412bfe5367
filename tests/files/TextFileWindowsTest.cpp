// Windows' error numbers for the file failures users meet.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>

#include "base/Failure.h"
#include "files/TextFile.h"
#include "support/WorkingFolder.h"

TEST(TextFileFailures, WindowsErrorsShowTheirMessages) {
    const std::pair<int, const char*> cases[] = {
        {ERROR_FILE_NOT_FOUND, "File not found"},
        {ERROR_PATH_NOT_FOUND, "File not found"},
        {ERROR_ACCESS_DENIED, "File access denied"},
        {ERROR_SHARING_VIOLATION, "File access denied"},
        {ERROR_WRITE_PROTECT, "File access denied"},
        {ERROR_INVALID_NAME, "Invalid filename"},
        {ERROR_FILENAME_EXCED_RANGE, "Invalid filename"},
        {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
        {ERROR_DISK_FULL, "Disk full"},
        {ERROR_HANDLE_DISK_FULL, "Disk full"},
        {ERROR_CRC, "I/O error 23"},
    };
    for (const auto& [error, message] : cases) {
        try {
            files::ThrowError(error);
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message(), message) << "error " << error;
        }
    }
}

// Windows cannot lock a folder: the writers' lock is a file beside the list,
// which the system deletes when the lock is released.
TEST(TextFileLock, TheLockFileGoesWithTheLock) {
    WorkingFolder folder;
    WorkingFolder::write("config.cfg", "a\r\n");
    {
        files::WriteLock lock("config.cfg");
        EXPECT_NE(::GetFileAttributesW(L"config.cfg.lock"), INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_EQ(::GetFileAttributesW(L"config.cfg.lock"), INVALID_FILE_ATTRIBUTES);
}
