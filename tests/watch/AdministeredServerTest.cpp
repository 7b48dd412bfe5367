// One administered server's turns over a scripted channel and an injected
// clock: a refused password is told once, not at every poll, and tried again
// at most once a minute; told again only after a login was taken since.
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "rules/RulesFile.h"
#include "support/ScriptedChannel.h"
#include "support/StatusReplyBuilder.h"
#include "support/WorkingFolder.h"
#include "watch/AdministeredServer.h"
#include "watch/ServerRules.h"
#include "watch/ServiceRegister.h"

namespace {

using namespace std::chrono_literals;

const Text kPassword = "s3cr3t:pass";

// Counts the datagrams that carry the start of the password, from the channel's first one on, so
// the number grows over the turns and is not the last turn's own. Commands sent without the
// password are not counted.
int Logins(const ScriptedChannel& channel) {
    const std::vector<Text> sent = channel.sentTexts();
    return static_cast<int>(std::count_if(sent.begin(), sent.end(), [](const Text& datagram) {
        return datagram.bytes().find("s3cr3t") != std::string::npos;
    }));
}

TEST(AdministeredServer, ARefusedPasswordIsToldOnceAndTriedAgainAtMostOnceAMinute) {
    WorkingFolder folder;
    reg::PlayerRegister playerRegister(std::filesystem::path("register.sqlite"));
    // The server reads this variable through the lambda below, so the test moves a minute on by
    // assigning to it, with no real waiting.
    std::chrono::steady_clock::time_point now{};
    auto owned = std::make_unique<ScriptedChannel>();
    // Taken before ownership moves into the server, so the test can still queue replies and read
    // what was sent; it is valid as long as the server lives.
    ScriptedChannel& channel = *owned;
    AdminSettings settings;
    // Keeps the lifting of bans out of the turns, so the script needs replies for the login and
    // the address lookup only.
    settings.liftBans = false;
    AdministeredServer server({.server = {.host = "10.0.0.7", .port = 26001, .name = "Alfa"},
                               .password = kPassword,
                               .settings = settings,
                               .leaseHolder = "zorbalin-watch 1@test",
                               .wallNow = reg::WallClock::now,
                               .steadyNow = [&now] { return now; }},
                              std::move(owned));
    // One step of the script: how far the clock moves since the previous turn, what the channel
    // answers, and what must have been sent and told by the end. The login count is the running
    // total, while the reports are this turn's alone.
    struct Turn {
        std::chrono::seconds after;
        std::vector<Text> replies;  // to the login, if one goes out
        int logins;                 // sent so far
        std::vector<AdminReportKind> told;
        const char* why;
    };
    // The turns fall at 0, 10, 71 and 132 s. At 10 s the last try is 10 s old, so nothing goes
    // out; at 71 s it is 71 s old and a second login is sent; at 132 s the second is 61 s old and
    // the third is taken.
    const Turn turns[] = {
        {0s, {"wrong password", ""}, 1, {AdminReportKind::PasswordRefused}, "told at once"},
        {10s, {}, 1, {}, "the next poll a minute has not passed: nothing sent, nothing told"},
        {61s, {"wrong password", ""}, 2, {}, "tried again, but told already"},
        // Taken, and the address lookup answered with an empty server.
        {61s,
         {Text(65, 'a'), Text(24, 'h') + "0 players" + "tttt"},
         3,
         {},
         "taken: nothing to tell"},
    };
    std::chrono::seconds elapsed{0};
    for (const Turn& t : turns) {
        elapsed += t.after;
        now = std::chrono::steady_clock::time_point{} + elapsed;
        // Queued before the turn, which reads its answers from the channel while it runs.
        channel.queueReceives(t.replies);
        std::vector<AdminReportKind> told;
        for (const AdminReport& report : server.turn(playerRegister, {})) {
            told.push_back(report.kind);
            // The reason is passed on to the destinations, so it must not carry the password.
            EXPECT_EQ(report.why.bytes().find("s3cr3t"), std::string::npos) << t.why;
        }
        EXPECT_EQ(told, t.told) << t.why;
        EXPECT_EQ(Logins(channel), t.logins) << t.why;
    }
}

// A rule's console command while the password is refused: nothing goes
// out, so no row of the register says it was sent, and the administrators
// are told it was not.
TEST(AdministeredServer, ARulesCommandIsNotRecordedAsSentWhileTheConsoleIsLoggedOut) {
    WorkingFolder folder;
    reg::PlayerRegister playerRegister(std::filesystem::path("register.sqlite"));
    rules::RulesOutcome read = rules::ParseRules(
        "[[rule]]\nname = \"next\"\nmode = \"enforce\"\nwhen = \"poll\"\n"
        "if = { players_at_least = 1 }\ndo = [{ command = \"sv gotonext\" }]\n",
        "rules.toml");
    // Parsing gives either the rules or an error; without this stop, std::get would throw on an
    // error and hide the reason for the failure.
    ASSERT_TRUE(std::holds_alternative<rules::RuleSet>(read));
    const rules::RuleSet set = std::get<rules::RuleSet>(read);
    const ServerAddress address{.host = "10.0.0.7", .port = 26001, .name = "Alfa"};
    // The rule has no condition on the time of day, so a fixed local time will do. This object is
    // handed to the server by pointer below and is declared before it, so it outlives it.
    ServerRules serverRules({.rules = set,
                             .server = address,
                             .listed = {RegisterServerOf(address)},
                             .local = [](rules::WallTime) { return rules::CivilTime{}; }});
    auto owned = std::make_unique<ScriptedChannel>();
    ScriptedChannel& channel = *owned;
    AdminSettings settings;
    settings.liftBans = false;
    AdministeredServer server({.server = address,
                               .password = kPassword,
                               .settings = settings,
                               .leaseHolder = "zorbalin-watch 1@test",
                               .rules = &serverRules},
                              std::move(owned));
    // One player is enough for players_at_least = 1, so the rule fires on this poll. Only the raw
    // reply is filled in, as the rules work from that.
    QueryResult poll;
    poll.reply = StatusReplyBuilder().addPlayer({.nick = "Kuba", .ping = "60"}).build();
    // Queued before the turn, since the turn decides over the polls waiting here; with none queued
    // the rule would have nothing to fire on.
    serverRules.queue(reg::WallClock::now(), poll);
    channel.queueReceives({"wrong password", ""});

    std::vector<AdminReportKind> told;
    for (const AdminReport& report : server.turn(playerRegister, {})) {
        told.push_back(report.kind);
    }
    // The order counts too: the refusal is told first, then the rule whose command could not go
    // out.
    EXPECT_EQ(told, (std::vector<AdminReportKind>{AdminReportKind::PasswordRefused,
                                                  AdminReportKind::RuleTold}));
    // Looks for the command's name anywhere in a datagram, so it would be found whatever is put
    // before or after it.
    for (const Text& sent : channel.sentTexts()) {
        EXPECT_EQ(sent.bytes().find("gotonext"), std::string::npos) << "sent while logged out";
    }
    // A row here would claim a command the server never received.
    EXPECT_TRUE(playerRegister.actions({.kinds = {reg::ActionKind::Command}}).empty());
}

// Each duty's report becomes the destinations' own kind, the register's
// names for why a ban waits put in words.
TEST(AdministeredServer, EachDutyReportIsToldAsItsKindWithItsWhyInWords) {
    struct Case {
        DutyReport report;
        AdminReportKind kind;
        const char* why;
    };
    // The two NeedsAdministrator rows differ in their reason: the register's own name for a clock
    // that jumped is replaced by a sentence, while a text that is no such name passes through
    // unchanged.
    const Case cases[] = {
        {{.kind = DutyReport::Kind::BanLifted, .banId = 4}, AdminReportKind::BanLifted, ""},
        {{.kind = DutyReport::Kind::BanCarried, .from = {.host = "h", .port = 1, .name = "Alfa"}},
         AdminReportKind::BanCarried,
         ""},
        {{.kind = DutyReport::Kind::CarriedBanLifted}, AdminReportKind::CarriedBanLifted, ""},
        {{.kind = DutyReport::Kind::NeedsAdministrator, .why = reg::kClockJumped},
         AdminReportKind::NeedsAdministrator,
         "czas minął tylko wg zegara przestawionego do przodu; zdejmij ręcznie"},
        {{.kind = DutyReport::Kind::NeedsAdministrator, .why = "sv unban 2: brak odpowiedzi"},
         AdminReportKind::NeedsAdministrator,
         "sv unban 2: brak odpowiedzi"},
        {{.kind = DutyReport::Kind::PasswordRefused}, AdminReportKind::PasswordRefused, ""},
        {{.kind = DutyReport::Kind::ConsoleDrops, .relogins = 7},
         AdminReportKind::ConsoleDropping,
         ""},
    };
    // The ban, the server it came from and the relogin count are compared in each case, so a field
    // the duty left at its default must arrive so as well. The reason is converted first, being
    // held in cp1250 while the expected texts are UTF-8.
    for (const Case& c : cases) {
        const AdminReport told = ReportOf(c.report);
        EXPECT_EQ(told.kind, c.kind) << ReportName(c.kind);
        EXPECT_EQ(cp1250::ToUtf8(told.why), c.why) << ReportName(c.kind);
        EXPECT_EQ(told.banId, c.report.banId);
        EXPECT_EQ(told.fromServer, c.report.from.name);
        EXPECT_EQ(told.relogins, c.report.relogins);
    }
}

// The lease outlasts a late turn whatever the interval, and a stopped
// service's lease passes on within minutes, never beyond the register's
// longest.
TEST(AdministeredServer, TheLeaseLastsThreePollsAndAtLeastTwoMinutes) {
    // Three polls of 10 s are only 30 s, so the two-minute floor gives 120 s; three of 300 s are
    // 900 s, above the floor. Three of 2 h would be 6 h, and there the register's longest lease is
    // the limit.
    EXPECT_EQ(AdministeredServer::LeaseTermFor(10s), 120s) << "the default interval";
    EXPECT_EQ(AdministeredServer::LeaseTermFor(300s), 900s) << "the longest interval";
    EXPECT_LE(AdministeredServer::LeaseTermFor(std::chrono::hours(2)),
              reg::PlayerRegister::kLongestBanLease);
}

}  // namespace
