// A configuration others may read is refused before anything in it is used,
// as ssh refuses such a private key: it holds the endpoints' secrets. Only
// POSIX permissions have the group and others' read bits to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/WorkingFolder.h"
#include "watch/WatchConfig.h"

namespace {

TEST(WatchConfigPermissions, AFileTheGroupOrOthersMayReadIsRefusedWithWhatToDo) {
    const std::filesystem::perms kReaders[] = {std::filesystem::perms::group_read,
                                               std::filesystem::perms::others_read};
    for (const std::filesystem::perms readers : kReaders) {
        WorkingFolder folder;
        WorkingFolder::write("servers.txt", "10.0.0.7\n");
        WorkingFolder::write("watch.conf",
                             "[servers]\nlist = servers.txt\n"
                             "[ntfy]\ntopic = https://ntfy.sh/s3cr3t\n");
        std::filesystem::permissions("watch.conf", std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_write |
                                                       readers);
        const SetupReading reading = ReadWatchSetup("watch.conf");
        EXPECT_FALSE(reading.setup);
        ASSERT_EQ(reading.problems.size(), 1u);
        EXPECT_EQ(reading.problems[0],
                  "watch.conf: others than its owner may read it, and it holds secrets (webhook "
                  "URLs, tokens); it is refused until only its owner may: chmod 600 watch.conf");

        std::filesystem::permissions("watch.conf", readers, std::filesystem::perm_options::remove);
        EXPECT_TRUE(ReadWatchSetup("watch.conf").setup) << "once chmod 600 is done";
    }
}

}  // namespace
