#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/Translation.h"
#include "register/FaultyVfs.h"
#include "register/PlayerRegister.h"
#include "register/RegisterFixture.h"
#include "support/WorkingFolder.h"

namespace {

using namespace register_test;

// Builds the path as the notices spell it. It goes through u8string() because FromUtf8() needs
// UTF-8, while the path's native form differs between systems.
Text PathText(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return cp1250::FromUtf8(std::string(utf8.begin(), utf8.end()));
}

// The faulty file layer goes in before a test makes its register. TearDown() turns failing off
// again even when an ASSERT left the test early, so one test's error code can't reach the next.
class RegisterFailure : public ::testing::Test {
protected:
    void SetUp() override { faulty_vfs::Install(); }
    void TearDown() override { faulty_vfs::FailWrites(0); }
};

// A full disk: every call still returns, the memo hears once, nothing is
// tried again before a minute has passed, and then the register works again.
TEST_F(RegisterFailure, AFullDiskIsOneNoticeAndARetryAMinuteLater) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    // This poll is written normally, so the file holds sessions for A and B, both last seen at 0,
    // before the writes begin to fail.
    playerRegister.answeredPoll(kServerX, At(0), Listed({{"A", 1}, {"B", 2}}));
    ASSERT_TRUE(playerRegister.available());

    faulty_vfs::FailWrites(SQLITE_FULL);
    playerRegister.answeredPoll(kServerX, At(3), Listed({{"A", 1}, {"B", 2}, {"C", 3}}));
    EXPECT_FALSE(playerRegister.available());
    // The count is the baseline for the checks below: unchanged means no write was tried, higher
    // means one was. It must be above zero, or the failure never reached the register's writes.
    const int refused = faulty_vfs::RefusedWrites();
    EXPECT_GT(refused, 0);
    // The failure was at 3, so a retry is due at 63. The last pass here is at 60, still 57 seconds
    // after it.
    for (std::int64_t at = 6; at <= 62; at += 3) {
        playerRegister.answeredPoll(kServerX, At(at), Listed({{"A", 1}, {"C", 3}}));
        playerRegister.recordAction(kServerX, {.at = At(at), .command = "sv listban"});
    }
    EXPECT_TRUE(playerRegister.findPlayers("").empty()) << "reads answer nothing meanwhile";
    EXPECT_EQ(faulty_vfs::RefusedWrites(), refused) << "nothing tried within the minute";
    EXPECT_EQ(playerRegister.takeNotice(), PL("Rejestr graczy niedostępny: dysk jest pełny"));
    // Taking a notice empties it, so the same failure is not reported twice.
    EXPECT_EQ(playerRegister.takeNotice(), std::nullopt);

    // A minute on, still full: tried once more, no second notice.
    playerRegister.answeredPoll(kServerX, At(63), Listed({{"A", 1}, {"C", 3}}));
    // 63 is exactly 60 seconds after the failure at 3, which is enough for a new try.
    EXPECT_GT(faulty_vfs::RefusedWrites(), refused);
    EXPECT_EQ(playerRegister.takeNotice(), std::nullopt);

    faulty_vfs::FailWrites(0);
    // The retry at 63 failed and started another minute, so the next one is due from 123 on.
    playerRegister.answeredPoll(kServerX, At(126), Listed({{"A", 1}, {"C", 3}}));
    EXPECT_TRUE(playerRegister.available());
    EXPECT_EQ(playerRegister.takeNotice(), std::nullopt);
    // What was written before stayed; the gap ended the sessions at their
    // last time seen, and new ones began.
    const auto sessions = playerRegister.sessions("A");
    // The newest session comes first: [0] began at 126, [1] is the one from before. A was also
    // listed at polls between 3 and 63, but none of those were written, so the old session ends at
    // 0.
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[1].start, At(0));
    EXPECT_EQ(sessions[1].end, At(0));
    EXPECT_FALSE(sessions[1].open);
    EXPECT_EQ(sessions[0].start, At(126));
    // C was first listed at 3, in a refused poll, so its one session is the one begun at 126.
    EXPECT_EQ(playerRegister.sessions("C").size(), 1u);
}

// A mark that cannot be written is not kept, and while the register is
// unavailable it answers that nobody is exempt, as every read answers
// nothing: available() is what tells a rule to hold back then.
TEST_F(RegisterFailure, WhileUnavailableNobodyIsExemptAndAvailableSaysSo) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    playerRegister.setNickExempt("A", true, At(0));
    ASSERT_TRUE(playerRegister.isExempt("A", ""));

    faulty_vfs::FailWrites(SQLITE_FULL);
    playerRegister.setNickExempt("B", true, At(3));
    EXPECT_FALSE(playerRegister.available());
    EXPECT_FALSE(playerRegister.isExempt("A", ""));
    EXPECT_EQ(playerRegister.takeNotice(), PL("Rejestr graczy niedostępny: dysk jest pełny"));

    faulty_vfs::FailWrites(0);
    playerRegister.answeredPoll(kServerX, At(63), Listed({{"A", 1}}));
    ASSERT_TRUE(playerRegister.available());
    EXPECT_TRUE(playerRegister.isExempt("A", ""));
    EXPECT_FALSE(playerRegister.isExempt("B", "")) << "the mark that failed was not kept";
}

// Writes fail from the first poll on, with an input/output error. That notice names the file,
// unlike the one for a full disk, and the register still starts normally once writes work.
TEST_F(RegisterFailure, AFullDiskAtTheFirstUse) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    faulty_vfs::FailWrites(SQLITE_IOERR_WRITE);
    playerRegister.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));
    const auto notice = playerRegister.takeNotice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(*notice, WithArg(PL("Rejestr graczy niedostępny: błąd odczytu lub zapisu pliku %1"),
                               PathText(folder.file)));
    faulty_vfs::FailWrites(0);
    // Exactly a minute after the failure at 0, so the limit itself already counts as over.
    playerRegister.answeredPoll(kServerX, At(60), Listed({{"A", 1}}));
    EXPECT_EQ(playerRegister.sessions("A").size(), 1u);
}

// Another program writing to the file longer than the busy time-out (a
// fifth of a second, the one wait here): that poll gives up, the memo hears
// why, and the register comes back a minute later.
TEST_F(RegisterFailure, AFileAnotherProgramHoldsLocked) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    playerRegister.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));
    {
        RawFile other(folder.file);
        ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
        playerRegister.answeredPoll(kServerX, At(3), Listed({{"A", 1}}));
        EXPECT_EQ(playerRegister.takeNotice(),
                  WithArg(PL("Rejestr graczy niedostępny: plik %1 jest zajęty przez inny program"),
                          PathText(folder.file)));
        other.exec("ROLLBACK");
    }
    const Text holder = "zorbalin 1@desk";
    EXPECT_FALSE(playerRegister.holdBanLease(kServerX, holder, At(4), std::chrono::seconds(120)))
        << "nobody lifts while the register is unavailable";
    playerRegister.answeredPoll(kServerX, At(63), Listed({{"A", 1}}));
    EXPECT_TRUE(playerRegister.available());
    EXPECT_EQ(playerRegister.sessions("A").size(), 2u);
    EXPECT_TRUE(playerRegister.holdBanLease(kServerX, holder, At(64), std::chrono::seconds(120)));
}

// A file of garbage is moved aside with its journal, nothing deleted, and a
// new register starts in its place.
TEST_F(RegisterFailure, AFileThatIsNoDatabaseIsMovedAside) {
    RegisterFolder folder;
    // The fixture only names this folder; it must exist before a file can be put in it.
    std::filesystem::create_directories(folder.file.parent_path());
    const std::string garbage(10000, 'x');
    WorkingFolder::write(folder.file.string(), garbage);
    WorkingFolder::write(folder.withSuffix("-wal").string(), "old journal");
    reg::PlayerRegister playerRegister(folder.file);

    playerRegister.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));

    // The suffix is the time of the poll, At(0), written in UTC, so the name is the same in any
    // time zone.
    const std::filesystem::path damaged = folder.withSuffix(".damaged-20260528-202640");
    EXPECT_EQ(playerRegister.takeNotice(),
              WithArg(PL("Plik rejestru graczy był uszkodzony; przeniesiono go do %1 i zaczęto "
                         "nowy."),
                      PathText(damaged)));
    EXPECT_EQ(playerRegister.takeNotice(), std::nullopt);
    EXPECT_EQ(WorkingFolder::read(damaged.string()), garbage);
    std::filesystem::path damagedJournal = damaged;
    // The journal's suffix follows the new name, so the moved pair still belongs together by
    // SQLite's naming.
    damagedJournal += "-wal";
    EXPECT_EQ(WorkingFolder::read(damagedJournal.string()), "old journal");
    EXPECT_TRUE(playerRegister.available());
    EXPECT_EQ(playerRegister.sessions("A").size(), 1u);
}

TEST_F(RegisterFailure, AFileOfANewerProgramIsLeftAlone) {
    RegisterFolder folder;
    std::filesystem::create_directories(folder.file.parent_path());
    WorkingFolder::write(folder.file.string(), "");
    {
        RawFile raw(folder.file);
        raw.exec("CREATE TABLE future (x); PRAGMA user_version = 999;");
    }
    reg::PlayerRegister playerRegister(folder.file);
    playerRegister.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));
    EXPECT_EQ(playerRegister.takeNotice(),
              WithArg(PL("Rejestr graczy niedostępny: plik %1 pochodzi z nowszej wersji programu"),
                      PathText(folder.file)));
    EXPECT_FALSE(playerRegister.available());
    RawFile raw(folder.file);
    EXPECT_EQ(raw.value("PRAGMA user_version"), "999");
    EXPECT_EQ(raw.value("SELECT count(*) FROM sqlite_schema"), "1");
}

}  // namespace
