// A file of an older version brought up to this program's: its rows read as
// a file made by this program would.
#include <gmock/gmock.h>

#include <string>

#include "register/PlayerRegister.h"
#include "register/RegisterFixture.h"
#include "register/Schema.h"

namespace {

using namespace register_test;
using ::testing::ElementsAre;

TEST(RegisterSchema, ALiftedBansHowWrittenInTheLanguageShownBecomesItsName) {
    struct Row {
        reg::BanState state;
        const char* how;  // as a version 1 file holds it (UTF-8)
        const char* now;  // after the migration
    };
    const Row rows[] = {
        {reg::BanState::Lifted, "wygasł", "expired"},
        {reg::BanState::Lifted, "expired", "expired"},
        {reg::BanState::Lifted, "zdjęty ręcznie", "by hand"},
        {reg::BanState::Lifted, "lifted by hand", "by hand"},
        // Only a lifted ban's how is a name; a reason stays as written.
        {reg::BanState::NeedsAttention, "wygasł", "wygasł"},
        {reg::BanState::Lifted, "", ""},
    };
    RegisterFolder folder;
    {
        reg::PlayerRegister playerRegister(folder.file);
        for (const Row& row : rows) {
            const auto id =
                playerRegister.addBan(kServerX, {.at = At(0), .address = "10.0.0.7", .nick = "A"});
            playerRegister.setBanState(id, row.state, At(60), "");
        }
    }
    {
        // What an older program left: its texts, and its version.
        RawFile raw(folder.file);
        int id = 1;
        for (const Row& row : rows) {
            raw.exec("UPDATE bans SET how = '" + std::string(row.how) +
                     "' WHERE id = " + std::to_string(id++));
        }
        ASSERT_EQ(WithoutVersionSix(raw), SQLITE_OK);
        ASSERT_EQ(WithoutVersionFive(raw), SQLITE_OK);
        ASSERT_EQ(WithoutVersionFour(raw), SQLITE_OK);
        ASSERT_EQ(WithoutVersionThree(raw), SQLITE_OK);
        raw.exec("PRAGMA user_version = 1");
    }
    reg::PlayerRegister playerRegister(folder.file);
    const std::vector<reg::BanRecord> bans = playerRegister.bans(kServerX);
    ASSERT_EQ(bans.size(), std::size(rows));
    for (const reg::BanRecord& ban : bans) {
        const Row& row = rows[static_cast<std::size_t>(ban.id - 1)];
        EXPECT_EQ(ban.liftedHow, PL(row.now)) << row.how;
    }
    RawFile raw(folder.file);
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(reg::schema::CurrentVersion()));
    EXPECT_THAT(raw.rows("SELECT how FROM bans WHERE id = 3"), ElementsAre("by hand"))
        << "the file itself holds the name";
}

}  // namespace
