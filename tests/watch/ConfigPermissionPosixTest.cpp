// A configuration others may read or write is refused before anything in it
// is used, as ssh refuses such a private key: it holds the endpoints'
// secrets. Only POSIX permissions have the group's and others' bits to look
// at.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/WorkingFolder.h"
#include "watch/WatchConfig.h"

namespace {

// Whoever may write it could add an endpoint of their own and be told every
// server's players, so a file others may write is refused as well.
TEST(WatchConfigPermissions, AFileTheGroupOrOthersMayReadOrWriteIsRefusedWithWhatToDo) {
    using std::filesystem::perms;
    const struct {
        perms others;
        const char* may;
    } cases[] = {
        {perms::group_read, "read"},
        {perms::others_read, "read"},
        {perms::group_write, "write"},
        {perms::others_write, "write"},
    };
    for (const auto& c : cases) {
        WorkingFolder folder;
        WorkingFolder::write("servers.txt", "10.0.0.7\n");
        WorkingFolder::write("watch.conf",
                             "[servers]\nlist = servers.txt\n"
                             "[ntfy]\ntopic = https://ntfy.sh/s3cr3t\n");
        std::filesystem::permissions("watch.conf",
                                     perms::owner_read | perms::owner_write | c.others);
        const SetupReading reading = ReadWatchSetup("watch.conf");
        EXPECT_FALSE(reading.setup) << c.may;
        ASSERT_EQ(reading.problems.size(), 1u) << c.may;
        EXPECT_EQ(reading.problems[0],
                  std::string("watch.conf: others than its owner may ") + c.may +
                      " it, and it holds secrets (webhook URLs, tokens); it is refused until "
                      "only its owner may: chmod 600 watch.conf");

        std::filesystem::permissions("watch.conf", c.others, std::filesystem::perm_options::remove);
        EXPECT_TRUE(ReadWatchSetup("watch.conf").setup) << "once chmod 600 is done";
    }
}

// The passwords file is refused alike, and with it the whole start: no
// server is logged in to with a password others may have read.
TEST(WatchConfigPermissions, APasswordsFileOthersMayReadRefusesTheStart) {
    using std::filesystem::perms;
    WorkingFolder folder;
    WorkingFolder::write("servers.txt", "10.0.0.7\n");
    WorkingFolder::write("watch.conf", "[servers]\nlist = servers.txt\n");
    std::filesystem::permissions("watch.conf", perms::owner_read | perms::owner_write);
    WorkingFolder::write("passwords", "10.0.0.7:26001:s3cr3t\n");
    std::filesystem::permissions("passwords",
                                 perms::owner_read | perms::owner_write | perms::others_read);
    const SetupReading reading = ReadWatchSetup("watch.conf");
    EXPECT_FALSE(reading.setup);
    ASSERT_EQ(reading.problems.size(), 1u);
    EXPECT_EQ(reading.problems[0],
              "passwords: others than its owner may read it, and it holds secrets (the servers' "
              "administration passwords); it is refused until only its owner may: chmod 600 "
              "passwords");

    std::filesystem::permissions("passwords", perms::others_read,
                                 std::filesystem::perm_options::remove);
    const SetupReading fixed = ReadWatchSetup("watch.conf");
    ASSERT_TRUE(fixed.setup);
    EXPECT_EQ(fixed.setup->passwords.size(), 1u);
}

}  // namespace
