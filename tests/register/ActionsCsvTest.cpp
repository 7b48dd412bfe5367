/*
 * Checks the CSV text made from the register's journal rows: once as a whole, byte for byte, and
 * then by searching for pieces of a row. Times become text through a function the caller passes
 * in, so the tests pass Seconds and the expected text depends on no time zone or date format.
 */
#include <gtest/gtest.h>

#include "register/ActionsCsv.h"

namespace {

// Times as seconds, for the expected text.
std::string Seconds(reg::WallTime at) {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count());
}

reg::WallTime At(int seconds) {
    return reg::WallTime(std::chrono::seconds(seconds));
}

}  // namespace

TEST(ActionsCsv, QuotesEveryFieldAndDefusesWhatASpreadsheetWouldRun) {
    const reg::RegisterServer server{.host = "10.0.0.1", .port = 26001, .name = PL("Łódź")};
    const std::vector<reg::ActionRecord> actions = {
        {.id = 1,
         .server = server,
         .action = {.at = At(100),
                    .kind = reg::ActionKind::Command,
                    .command = "sv say \"hi\"",
                    .reply = "line 1\nline 2",
                    .who = PL("żaneta")}},
        {.id = 2,
         .server = server,
         .action = {.at = At(160),
                    .kind = reg::ActionKind::Kick,
                    .command = "sv kick 3",
                    .reply = "=HYPERLINK(1)",
                    .reason = "-rage"}},
    };
    // The text starts with the UTF-8 byte order mark and its rows end in CRLF, while a line break
    // inside a reply stays a bare LF within its quotes. A quote in a field is doubled, and a field
    // starting with - or = gets an apostrophe in front. The d and the a after a hex escape are
    // written \x64 and \x61, since a hex escape takes in every hex digit that follows it.
    EXPECT_EQ(reg::ActionsCsv(actions, Seconds),
              "\xEF\xBB\xBF"
              "\"time\",\"server\",\"host\",\"port\",\"kind\",\"who\",\"command\",\"reason\","
              "\"ban_until\",\"reply\"\r\n"
              "\"100\",\"\xC5\x81\xC3\xB3\x64\xC5\xBA\",\"10.0.0.1\",\"26001\",\"command\","
              "\"\xC5\xBC\x61neta\",\"sv say \"\"hi\"\"\",\"\",\"\",\"line 1\nline 2\"\r\n"
              "\"160\",\"\xC5\x81\xC3\xB3\x64\xC5\xBA\",\"10.0.0.1\",\"26001\",\"kick\",\"\","
              "\"sv kick 3\",\"'-rage\",\"\",\"'=HYPERLINK(1)\"\r\n");
}

// A ban's row gives its end, or "permanent"; one the register has no ban
// for gives nothing. The kinds are the file's names in every language.
TEST(ActionsCsv, ABansTimeLimitAndTheKindsStableNames) {
    const reg::RegisterServer server{.host = "10.0.0.1", .port = 26001, .name = "X"};
    const auto ban = [&](std::optional<std::int64_t> banId, std::optional<reg::WallTime> until) {
        return reg::ActionRecord{.server = server,
                                 .action = {.at = At(5), .kind = reg::ActionKind::Ban},
                                 .banId = banId,
                                 .banUntil = until};
    };
    // The first ban is of time 5 and ends at 5 + 3600 = 3605. An id without an end reads as
    // permanent; no id leaves the field empty.
    const std::string csv = reg::ActionsCsv(
        {ban(7, At(3605)), ban(8, std::nullopt), ban(std::nullopt, std::nullopt)}, Seconds);
    EXPECT_NE(csv.find("\"ban\",\"\",\"\",\"\",\"3605\",\"\"\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"ban\",\"\",\"\",\"\",\"permanent\",\"\"\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"ban\",\"\",\"\",\"\",\"\",\"\"\r\n"), std::string::npos) << csv;
    for (const reg::ActionKind kind : reg::kActionKinds) {
        const reg::ActionRecord row{.server = server, .action = {.kind = kind}};
        EXPECT_NE(reg::ActionsCsv({row}, Seconds).find("\"" + reg::StableName(kind).bytes() + "\""),
                  std::string::npos);
    }
}
