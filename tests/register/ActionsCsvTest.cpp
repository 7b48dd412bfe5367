/*
 * Compares the CSV of two actions byte for byte: a header, then a row for each action with the
 * time at the same index, every row ended by CR LF. Quotes inside a field are doubled, a line
 * break stays a bare LF, and a field starting with = or - gets an apostrophe in front.
 */
#include <gtest/gtest.h>

#include "register/ActionsCsv.h"

TEST(ActionsCsv, QuotesEveryFieldAndDefusesWhatASpreadsheetWouldRun) {
    const reg::RegisterServer server{.host = "10.0.0.1", .port = 26001, .name = PL("Łódź")};
    const std::vector<reg::ActionRecord> actions = {
        {.id = 1,
         .server = server,
         .action = {.kind = reg::ActionKind::Command,
                    .command = "sv say \"hi\"",
                    .reply = "line 1\nline 2"}},
        {.id = 2,
         .server = server,
         .action = {.kind = reg::ActionKind::Kick,
                    .command = "sv kick 3",
                    .reply = "=HYPERLINK(1)",
                    .reason = "-rage"}},
    };
    const std::string csv =
        reg::ActionsCsv(actions, {"2026-12-15T10:00:00", "2026-12-15T10:01:00"});
    // The d of the name is written \x64 because a plain d would be read as one more digit of \xB3.
    EXPECT_EQ(csv,
              "\"time\",\"server\",\"host\",\"port\",\"kind\",\"command\",\"reason\",\"reply\"\r\n"
              "\"2026-12-15T10:00:00\",\"\xC5\x81\xC3\xB3\x64\xC5\xBA\",\"10.0.0.1\",\"26001\","
              "\"komenda\",\"sv say \"\"hi\"\"\",\"\",\"line 1\nline 2\"\r\n"
              "\"2026-12-15T10:01:00\",\"\xC5\x81\xC3\xB3\x64\xC5\xBA\",\"10.0.0.1\",\"26001\","
              "\"wyrzucenie\",\"sv kick 3\",\"'-rage\",\"'=HYPERLINK(1)\"\r\n");
}
