/*
 * Tests the journal from its bytes up to its file names. Records are packed by AppendRecord,
 * compressed into zstd frames, and read back with ReadJournalFile, which hands over one record at
 * a time and counts the parts it had to skip. The frames are built here with zstd itself, so that
 * they can be cut, altered or filled with wrong records. The last tests cover the names: a
 * server's folder, a day's file, and the journal's place beside the register.
 */
#include <gtest/gtest.h>

#include <zstd.h>

#include <string>
#include <vector>

#include "journal/JournalFiles.h"
#include "journal/JournalFormat.h"

namespace journal {
namespace {

using std::chrono::milliseconds;

// Every byte value, a NUL and Windows-1250's Polish letters among them.
Text AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    return Text::FromBytes(bytes);
}

// Times are whole milliseconds, the precision the journal keeps, so records read back compare
// equal to these. Tests pick them by index, so new ones belong at the end.
const std::vector<Record> kRecords = {
    {.at = WallTime(milliseconds(1'799'020'800'123)), .reply = "\\hostname\\Serwer"},
    {.at = WallTime(milliseconds(1'799'020'810'000)), .reply = AllBytes()},
    {.at = WallTime(milliseconds(1'799'020'820'999)), .reply = ""},
    // Before 1970: the time is signed.
    {.at = WallTime(milliseconds(-1)), .reply = "x"},
};

std::string Frame(const std::vector<Record>& records) {
    std::string content;
    for (const Record& record : records) {
        AppendRecord(content, record.at, record.reply.bytes());
    }
    std::string frame(ZSTD_compressBound(content.size()), '\0');
    ZSTD_CCtx* context = ZSTD_createCCtx();
    // The checksum is what lets a reader notice a changed byte; zstd leaves it out unless asked.
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    frame.resize(
        ZSTD_compress2(context, frame.data(), frame.size(), content.data(), content.size()));
    ZSTD_freeCCtx(context);
    return frame;
}

std::vector<Record> ReadAll(const std::string& bytes, ReadDamage* damage = nullptr) {
    std::vector<Record> out;
    const ReadDamage met = ReadJournalFile(bytes, [&](Record record) { out.push_back(record); });
    if (damage != nullptr) {
        *damage = met;
    }
    return out;
}

TEST(JournalFormat, RecordsComeBackExactlyFrameAfterFrame) {
    const std::string file = Frame({kRecords[0], kRecords[1]}) + Frame({kRecords[2], kRecords[3]});
    ReadDamage damage;
    // Frames are simply put one after another, and the records keep their order across them.
    EXPECT_EQ(ReadAll(file, &damage), kRecords);
    EXPECT_EQ(damage.skippedParts, 0u);
}

TEST(JournalFormat, TheRecordLayoutIsTheDocumentedOne) {
    std::string content;
    AppendRecord(content, WallTime(milliseconds(0x0102030405)), "ab");
    // One version byte, 01; eight bytes of time in milliseconds, lowest first, so 0x0102030405
    // starts with 05; four bytes of length, 2; then the reply: 1 + 8 + 4 + 2 = 15. The length is
    // given because the string holds NULs.
    EXPECT_EQ(content, std::string("\x01\x05\x04\x03\x02\x01\x00\x00\x00\x02\x00\x00\x00"
                                   "ab",
                                   15));
}

TEST(JournalFormat, ATimeComesBackAsRecordedTimeHasIt) {
    // A live reader of the polls that takes RecordedTime decides on the
    // same times as a replay of the journal; before 1970 too (rounded down).
    for (const WallTime at : {WallTime(std::chrono::nanoseconds(1'799'020'800'123'999'999)),
                              WallTime(std::chrono::nanoseconds(-1))}) {
        std::vector<Record> read;
        ReadJournalFile(Frame({{.at = at, .reply = "x"}}),
                        [&](Record record) { read.push_back(record); });
        ASSERT_EQ(read.size(), 1u);
        // The first time ends in 123'999'999 nanoseconds and must become 123 milliseconds, not
        // 124. One nanosecond before 1970 must become -1 millisecond; cutting towards zero would
        // give 0, which is later than the time itself.
        EXPECT_EQ(read[0].at, RecordedTime(at));
        EXPECT_LE(RecordedTime(at), at);
        EXPECT_GT(RecordedTime(at) + milliseconds(1), at);
    }
}

TEST(JournalFormat, DamageIsSkippedAndTheRestRead) {
    const std::string first = Frame({kRecords[0]});
    const std::string second = Frame({kRecords[1], kRecords[2]});
    const std::string third = Frame({kRecords[3]});
    std::string flipped = second;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x40);
    std::string otherVersion;
    AppendRecord(otherVersion, kRecords[0].at, "y");
    // The first byte of a record is its version. The frame around it is compressed afterwards and
    // is sound, so only the version can stop the reader.
    otherVersion[0] = 2;
    std::string unknownVersion(ZSTD_compressBound(otherVersion.size()), '\0');
    unknownVersion.resize(ZSTD_compress(unknownVersion.data(), unknownVersion.size(),
                                        otherVersion.data(), otherVersion.size(), 1));
    struct Case {
        const char* why;
        std::string file;
        std::vector<Record> read;
        std::size_t skipped;
    };
    // Reading takes up again at the next whole frame, and a damaged stretch counts once however
    // long it is: "garbage" is one skipped part, not seven. In the first case the 3 missing bytes
    // belong to the 4-byte checksum at the frame's end, so the content is complete but
    // unconfirmed, and its records are not handed over.
    const Case cases[] = {
        {"a crash while writing cuts the last frame",
         first + second.substr(0, second.size() - 3),
         {kRecords[0]},
         1},
        {"a cut inside the frame's header", first + second.substr(0, 5), {kRecords[0]}, 1},
        {"a failed write's cut frame, then whole frames again",
         first + second.substr(0, second.size() / 2) + third,
         {kRecords[0], kRecords[3]},
         1},
        {"a damaged byte fails the frame's checksum",
         first + flipped + third,
         {kRecords[0], kRecords[3]},
         1},
        {"bytes that are no frame between two frames",
         first + "garbage" + third,
         {kRecords[0], kRecords[3]},
         1},
        {"a record of a later version ends its frame",
         first + unknownVersion + third,
         {kRecords[0], kRecords[3]},
         1},
        {"an empty file", "", {}, 0},
        {"nothing but the start of a frame's magic", std::string("\x28\xb5", 2), {}, 1},
    };
    for (const Case& c : cases) {
        ReadDamage damage;
        EXPECT_EQ(ReadAll(c.file, &damage), c.read) << c.why;
        EXPECT_EQ(damage.skippedParts, c.skipped) << c.why;
    }
}

TEST(JournalFormat, ARecordLongerThanItsFrameIsDamage) {
    std::string content;
    AppendRecord(content, kRecords[0].at, "abc");
    // The record still announces 3 bytes but has 2 left. The frame itself decompresses well, so
    // the length has to be checked against the content.
    content.pop_back();
    std::string frame(ZSTD_compressBound(content.size()), '\0');
    frame.resize(ZSTD_compress(frame.data(), frame.size(), content.data(), content.size(), 1));
    ReadDamage damage;
    EXPECT_TRUE(ReadAll(frame, &damage).empty());
    EXPECT_EQ(damage.skippedParts, 1u);
}

// Found by fuzzing: a time of far more milliseconds than the clock's
// nanoseconds hold overflowed on reading.
TEST(JournalFormat, ATimeBeyondTheClockIsDamage) {
    std::string content;
    AppendRecord(content, kRecords[0].at, "abc");
    for (std::size_t k = 1; k <= 8; ++k) {
        // The top byte is 7f because eight bytes of ff would be -1, a valid time just before 1970.
        content[k] = k == 8 ? '\x7f' : '\xff';  // the time, little-endian: the largest
    }
    std::string frame(ZSTD_compressBound(content.size()), '\0');
    frame.resize(ZSTD_compress(frame.data(), frame.size(), content.data(), content.size(), 1));
    ReadDamage damage;
    EXPECT_TRUE(ReadAll(frame, &damage).empty());
    EXPECT_EQ(damage.skippedParts, 1u);
}

TEST(JournalFiles, HostsBecomeSafeDistinctFolderNames) {
    struct Case {
        const char* why;
        Text host;
        std::string name;
    };
    // An escaped byte becomes % and two capital hex digits. In "a%2F" the % turns into %25, the 2
    // stays and the capital F turns into %46, giving "a%252%46"; a host "a/" gives "a%2F", so the
    // two stay apart.
    const Case cases[] = {
        {"an address stays readable", "192.0.2.10", "192.0.2.10_26001"},
        {"a name stays readable", "igi2.example-host.pl", "igi2.example-host.pl_26001"},
        {"a parent folder is no way out", "..", "%2E%2E_26001"},
        {"a leading dot would hide the folder", ".hidden", "%2Ehidden_26001"},
        {"separators of both systems", "a/b\\c", "a%2Fb%5Cc_26001"},
        {"control bytes", Text("a\nb\0c", 5), "a%0Ab%00c_26001"},
        {"capitals, which Windows would not tell from small letters", "Host", "%48ost_26001"},
        {"the escape byte itself, so that no two hosts meet", "a%2F", "a%252%46_26001"},
        {"an IPv6 address's colons, a drive letter's on Windows", "::1", "%3A%3A1_26001"},
        {"Windows-1250's letters", Text::FromBytes(std::string("\xb9", 1)), "%B9_26001"},
        {"the port's separator", "a_1", "a%5F1_26001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServerFolderName({.host = c.host, .port = 26001}), c.name) << c.why;
    }
}

TEST(JournalFiles, ALongHostIsCutWithAHashOfTheWhole) {
    const Text longHost(300, 'A');
    Text otherLongHost = longHost;
    // The hosts differ only in their last byte, far behind the cut: escaped, 300 capitals would
    // take 900 characters. Only the hash can tell the names apart.
    otherLongHost.back() = 'B';
    const std::string name = ServerFolderName({.host = longHost, .port = 1});
    EXPECT_LE(name.size(), 200u);
    EXPECT_EQ(name.substr(0, 6), "%41%41");
    EXPECT_NE(name, ServerFolderName({.host = otherLongHost, .port = 1}));
    // The same host must give the same name each time, or its earlier journal would not be found
    // again.
    EXPECT_EQ(name, ServerFolderName({.host = longHost, .port = 1}));
}

TEST(JournalFiles, DayNamesRoundTripAndOthersAreNoDays) {
    using namespace std::chrono;
    const sys_days day = sys_days(2027y / January / 4);
    EXPECT_EQ(DayFileName(day), "2027-01-04.zst");
    EXPECT_EQ(DayOfFileName("2027-01-04.zst"), day);
    EXPECT_EQ(DayOf(day + hours(23) + minutes(59) + seconds(59)), day);
    // A millisecond before midnight belongs to the day before, so the time is rounded down to its
    // day.
    EXPECT_EQ(DayOf(day - milliseconds(1)), day - days(1));
    // February 30 has the right shape but is no date; the others fail on the ending, its capitals,
    // a missing digit or a sign in place of one.
    for (const char* name : {"2027-02-30.zst", "2027-01-04.zst.tmp", "2027-1-04.zst",
                             "2027-01-04.ZST", "notes.txt", "+027-01-04.zst", ""}) {
        EXPECT_EQ(DayOfFileName(name), std::nullopt) << name;
    }
}

TEST(JournalFiles, TheFolderSitsBesideTheRegister) {
    // The register's extension is replaced, and a name without one just gets the new one.
    EXPECT_EQ(JournalFolderFor("/var/lib/zorbalin/register.sqlite"),
              std::filesystem::path("/var/lib/zorbalin/register.journal"));
    EXPECT_EQ(JournalFolderFor("reg"), std::filesystem::path("reg.journal"));
}

}  // namespace
}  // namespace journal
