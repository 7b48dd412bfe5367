// The state file is written as a new file that takes its name: a symbolic
// link someone put there (a --state in a folder others may write) chooses no
// file to write, whether it leads to a file or nowhere yet.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/WorkingFolder.h"
#include "watch/CardIds.h"

namespace {

TEST(CardIdsFile, ALinkAtTheStatePathIsReplacedNeverFollowed) {
    namespace fs = std::filesystem;
    const std::vector<ServerAddress> servers = {{.host = "10.0.0.7", .port = 26001, .name = {}}};
    for (const bool targetExists : {false, true}) {
        WorkingFolder folder;
        if (targetExists) {
            WorkingFolder::write("victim", "precious content");
        }
        fs::create_symlink("victim", "cards");
        WorkingFolder::write("cards.new", "left by a crash");
        SaveCardIds("cards", {{"10.0.0.7:26001", "1100000001"}}, servers);
        EXPECT_FALSE(fs::is_symlink("cards")) << targetExists;
        EXPECT_EQ(WorkingFolder::read("cards"), "10.0.0.7:26001\t1100000001\n");
        EXPECT_EQ(fs::exists("victim"), targetExists);
        if (targetExists) {
            EXPECT_EQ(WorkingFolder::read("victim"), "precious content");
        }
        EXPECT_FALSE(fs::exists("cards.new"));
        EXPECT_EQ(fs::status("cards").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << "the owner's only";
    }
}

}  // namespace
