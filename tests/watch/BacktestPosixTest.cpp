/*
 * Checks that the folder holding a snapshot's copy of the register gives its owner full access and
 * everyone else none.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "support/WorkingFolder.h"
#include "watch/Backtest.h"

namespace {

namespace fs = std::filesystem;

TEST(RegisterSnapshotPosix, ItsFolderIsTheOwnersOnlyWhateverTheUmask) {
    WorkingFolder working;
    const fs::path file = fs::path(working.path()) / "register.sqlite";
    reg::PlayerRegister(file).setNote("Ala", "x", rules::WallTime(std::chrono::hours(1)));
    // A umask of 0 takes no permission away, so the owner-only mode must come from the snapshot
    // itself.
    const mode_t before = ::umask(0);
    {
        RegisterSnapshot snapshot(file);
        ASSERT_EQ(snapshot.problem(), std::nullopt);
        EXPECT_EQ(fs::status(snapshot.playerRegister().file().parent_path()).permissions(),
                  fs::perms::owner_all)
            << "it holds the players' addresses";
    }
    ::umask(before);
}

}  // namespace
