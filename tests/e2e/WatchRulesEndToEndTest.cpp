// zorbalin-watch's rules against igi2-standin as a process: a ping rule and
// a names rule carried out through the console, or only told in a dry run,
// and a console that loses administration datagrams. The watch has no clock
// of its own for tests: the rules' shortest periods (10 s) and the guards'
// minute pass for real, and every wait here is a bound on a condition, never
// a pause.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/LocalTime.h"
#include "journal/JournalFiles.h"
#include "journal/JournalReader.h"
#include "register/PlayerRegister.h"
#include "support/StandinProcess.h"
#include "support/WatchRun.h"
#include "support/WorkingFolder.h"

namespace {

using namespace std::chrono_literals;

// Bounds that only cut a failing test short: the guards' minute, the
// rule's own periods and a few polls.
constexpr int kStepMs = 30000;
constexpr int kRuleMs = 180000;

// One administered stand-in, its list and passwords, and the rules.
void WriteFiles(const StandinProcess& server, const std::string& rules) {
    WorkingFolder::write("config.cfg",
                         "Stand-in\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\n");
    WriteOwnerOnly("passwords", PasswordLine(server.port()));
    WorkingFolder::write("rules.toml", rules);
    WriteOwnerOnly("watch.conf",
                   "[servers]\nlist = config.cfg\ninterval = 3\n[register]\nfile = "
                   "register.sqlite\n[admin]\npasswords = passwords\nlift_bans = false\n"
                   "[rules]\nfile = rules.toml\n");
}

// A player joins the stand-in from `address`; his id as it printed it.
int Join(StandinProcess& server, const std::string& nick, const std::string& address) {
    server.command(("join " + nick + " " + address).c_str());
    const QRegularExpression joined(
        QStringLiteral("join %1 from %2:\\d+ as id (\\d+)")
            .arg(QRegularExpression::escape(QString::fromStdString(nick)),
                 QRegularExpression::escape(QString::fromStdString(address))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return joined.match(server.output()).hasMatch(); }, kStepMs))
        << server.output().toStdString();
    return joined.match(server.output()).captured(1).toInt();
}

// The stand-in's lines that show a console command carried out (not lost
// on its way: "dropped: not carried out").
int Carried(StandinProcess& server, const std::string& command) {
    const QRegularExpression wanted(
        QStringLiteral("\\|/%1[| ]")
            .arg(QRegularExpression::escape(QString::fromStdString(command))));
    int count = 0;
    for (const QString& line : server.output().split(QLatin1Char('\n'))) {
        count += wanted.match(line).hasMatch() && !line.contains(QStringLiteral("dropped")) ? 1 : 0;
    }
    return count;
}

int Sent(StandinProcess& server, const std::string& command) {
    return static_cast<int>(
        server.output().count(QStringLiteral("|/%1").arg(QString::fromStdString(command))));
}

// Whether the stand-in's status reply, as its console prints it, lists the
// nick.
bool Plays(StandinProcess& server, const std::string& nick) {
    const qsizetype from = server.output().size();
    server.command("status");
    QString reply;
    const bool printed = QTest::qWaitFor(
        [&] {
            for (const QString& line : server.output().mid(from).split(QLatin1Char('\n'))) {
                if (line.contains(QStringLiteral("hostname")) &&
                    line.contains(QStringLiteral("final"))) {
                    reply = line;
                    return true;
                }
            }
            return false;
        },
        kStepMs);
    EXPECT_TRUE(printed) << server.output().mid(from).toStdString();
    const QRegularExpression playing(
        QStringLiteral("player_\\d+\\W+%1\\W")
            .arg(QRegularExpression::escape(QString::fromStdString(nick))));
    return playing.match(reply).hasMatch();
}

// The times of the decision lines that hold `part` ("2027-01-04T21:03:00Z
// ..."), in the log's order, as seconds of the day (UTC).
std::vector<std::chrono::seconds> DecisionTimes(const std::string& log, const std::string& part) {
    std::vector<std::chrono::seconds> times;
    const std::string field = "decision=\"";
    std::size_t from = 0;
    while (from < log.size()) {
        std::size_t end = log.find('\n', from);
        if (end == std::string::npos) {
            end = log.size();
        }
        const std::string line = log.substr(from, end - from);
        const std::size_t start = line.find(field);
        if (start != std::string::npos && line.find(part) != std::string::npos) {
            const std::string stamp = line.substr(start + field.size(), 20);  // ...THH:MM:SSZ
            times.emplace_back(std::stoi(stamp.substr(11, 2)) * 3600 +
                               std::stoi(stamp.substr(14, 2)) * 60 +
                               std::stoi(stamp.substr(17, 2)));
        }
        from = end + 1;
    }
    return times;
}

// The time of the first decision line that holds `part`.
std::optional<std::chrono::seconds> DecisionTime(const std::string& log, const std::string& part) {
    const std::vector<std::chrono::seconds> times = DecisionTimes(log, part);
    if (times.empty()) {
        return std::nullopt;
    }
    return times.front();
}

std::string PingRule(const char* mode) {
    return std::string("[[rule]]\nname = \"ping\"\npreset = \"ping\"\nmode = \"") + mode +
           "\"\nmax_ping = 250\nover = \"10s\"\ngrace = \"10s\"\n";
}

// Kuba's ping stays at 400, Ola's at 90: Kuba is warned by name once his
// average over the rule's 10 s is above 250, kicked when it still is after
// the grace, the kick confirmed by the poll after it; Ola stays. In a dry
// run the same decisions are only told: nothing goes to the console.
TEST(WatchRules, APingThatStaysHighIsWarnedThenKickedAfterTheGraceOrOnlyToldInADryRun) {
    for (const bool enforce : {true, false}) {
        SCOPED_TRACE(enforce ? "enforce" : "dry-run");
        WorkingFolder folder;
        StandinProcess server;
        server.command(("password " + kServicePassword).c_str());
        const int kuba = Join(server, "Kuba", "10.0.0.5");
        const int ola = Join(server, "Ola", "10.0.0.6");
        server.command(("ping " + std::to_string(kuba) + " 400").c_str());
        server.command(("ping " + std::to_string(ola) + " 90").c_str());
        WriteFiles(server, PingRule(enforce ? "enforce" : "dry-run"));
        WatchProcess watch(folder.path() + "/watch.conf");

        const std::string kubaIs = "Kuba(#" + std::to_string(kuba) + ")";
        const std::string kick = kubaIs + (enforce ? ": kick" : ": would kick");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return watch.linesWith({"decision=", kick}) > 0;
            },
            kRuleMs))
            << watch.log();
        const std::string warn = kubaIs + (enforce ? ": warn" : ": would warn");
        const std::optional<std::chrono::seconds> warnedAt = DecisionTime(watch.log(), warn);
        const std::optional<std::chrono::seconds> kickedAt = DecisionTime(watch.log(), kick);
        ASSERT_TRUE(warnedAt && kickedAt) << watch.log();
        EXPECT_GE(*kickedAt - *warnedAt, 10s) << "kicked only after the grace";

        if (enforce) {
            const std::string kickCommand = "sv kick " + std::to_string(kuba);
            ASSERT_TRUE(QTest::qWaitFor([&] { return Carried(server, kickCommand) == 1; }, kStepMs))
                << server.output().toStdString();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !Plays(server, "Kuba"); }, kStepMs));
            // The poll after the kick confirms it: nothing waits for the
            // administrator.
            const int polls = server.polls();
            ASSERT_TRUE(server.pollsReach(polls + 2, kStepMs));
            EXPECT_EQ(watch.linesWith({"msg=needs_administrator"}), 0) << watch.log();
            EXPECT_EQ(Sent(server, "lo announce"), 1) << "warned once, by name";
            EXPECT_TRUE(server.output().contains(QStringLiteral("Kuba")));
        } else {
            const int polls = server.polls();
            ASSERT_TRUE(server.pollsReach(polls + 2, kStepMs));
            EXPECT_EQ(Sent(server, "sv kick"), 0) << server.output().toStdString();
            EXPECT_EQ(Sent(server, "lo announce"), 0) << server.output().toStdString();
            EXPECT_TRUE(Plays(server, "Kuba"));
            EXPECT_EQ(watch.linesWith({"msg=rule", "rule=ping", "nick=Kuba", "why="}), 1)
                << "told once for the rule and the player, its first decision: " << watch.log();
        }
        EXPECT_TRUE(Plays(server, "Ola"));
        EXPECT_EQ(watch.linesWith({"decision=", "Ola(#"}), 0) << watch.log();
        EXPECT_TRUE(watch.stop()) << watch.log();

        reg::PlayerRegister reader(std::filesystem::path(folder.path()) / "register.sqlite");
        const std::vector<reg::ActionRecord> kicks =
            reader.actions({.kinds = {reg::ActionKind::Kick}});
        if (enforce) {
            ASSERT_EQ(kicks.size(), 1u);
            EXPECT_EQ(kicks[0].action.who, "rule:ping");
            EXPECT_NE(kicks[0].action.facts.bytes().find("400"), std::string::npos)
                << "what made it fire: " << kicks[0].action.facts.bytes();
        } else {
            EXPECT_TRUE(kicks.empty());
        }
        ExpectPasswordNowhere(folder.path(), watch.log());
    }
}

// A nick holding a listed word as a whole word is asked to change it, then
// kicked after the grace; a nick holding it only inside a longer word is
// left alone.
TEST(WatchRules, ANickWithAListedWordIsAskedToChangeItThenKicked) {
    WorkingFolder folder;
    StandinProcess server;
    server.command(("password " + kServicePassword).c_str());
    const int hacker = Join(server, "hack_master", "10.0.0.5");
    Join(server, "xXhackXx", "10.0.0.6");
    WriteFiles(server,
               "[[rule]]\nname = \"names\"\npreset = \"names\"\nmode = \"enforce\"\n"
               "words = [\"hack\"]\ngrace = \"10s\"\n");
    WatchProcess watch(folder.path() + "/watch.conf");

    const std::string kickCommand = "sv kick " + std::to_string(hacker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Carried(server, kickCommand) == 1; }, kRuleMs))
        << watch.log() << server.output().toStdString();
    EXPECT_EQ(Sent(server, "lo announce"), 1) << server.output().toStdString();
    const std::string hackerIs = "hack_master(#" + std::to_string(hacker) + ")";
    const std::optional<std::chrono::seconds> warnedAt =
        DecisionTime(watch.log(), hackerIs + ": warn");
    const std::optional<std::chrono::seconds> kickedAt =
        DecisionTime(watch.log(), hackerIs + ": kick");
    ASSERT_TRUE(warnedAt && kickedAt) << watch.log();
    EXPECT_GE(*kickedAt - *warnedAt, 10s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Plays(server, "hack_master"); }, kStepMs));
    EXPECT_TRUE(Plays(server, "xXhackXx"));
    EXPECT_EQ(watch.linesWith({"decision=", "xXhackXx"}), 0) << watch.log();
    EXPECT_TRUE(watch.stop()) << watch.log();
}

// With 30 % of the administration datagrams lost on the way there or back,
// the ping rule still kicks Kuba and nobody else, and the console never
// carries out a second kick: a kick that met silence is sent again only
// after a poll shows him still there, under his number.
TEST(WatchRules, ALossyConsoleKicksNoOneTwiceAndNoOneElse) {
    WorkingFolder folder;
    StandinProcess server({QStringLiteral("--drop-admin"), QStringLiteral("30")});
    server.command(("password " + kServicePassword).c_str());
    const int kuba = Join(server, "Kuba", "10.0.0.5");
    const int ola = Join(server, "Ola", "10.0.0.6");
    server.command(("ping " + std::to_string(kuba) + " 400").c_str());
    server.command(("ping " + std::to_string(ola) + " 90").c_str());
    WriteFiles(server, PingRule("enforce"));
    WatchProcess watch(folder.path() + "/watch.conf");

    const std::string kickCommand = "sv kick " + std::to_string(kuba);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Carried(server, kickCommand) > 0 ||
                   watch.linesWith({"msg=needs_administrator", "nick=Kuba"}) > 0;
        },
        kRuleMs))
        << watch.log() << server.output().toStdString();
    // A few polls more: what would follow a kick carried out unseen.
    const int polls = server.polls();
    ASSERT_TRUE(server.pollsReach(polls + 4, kStepMs));
    EXPECT_TRUE(watch.stop()) << watch.log();
    EXPECT_LE(Carried(server, kickCommand), 1) << server.output().toStdString();
    EXPECT_EQ(Sent(server, "sv kick " + std::to_string(ola)), 0) << server.output().toStdString();
    EXPECT_TRUE(Plays(server, "Ola"));
    if (Carried(server, kickCommand) == 1) {
        EXPECT_FALSE(Plays(server, "Kuba"));
    }
}

#ifdef ZB_RESTART_HOOK_EXECUTABLE
// The lines of a file, none when it is not there.
std::vector<std::string> LinesOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The nightly restart, its time a few minutes ahead: announced at each
// offset before it (each within a poll of its time), then held back while
// players play and the round goes on; the round's end lets it run the hook,
// once, which restarts the stand-in; the server is seen back and the map
// rotation the rule names is put back and read back.
TEST(WatchRules, TheRestartWaitsForTheRoundsEndRunsTheHookOnceAndPutsTheMapsBack) {
    WorkingFolder folder;
    StandinProcess server({QStringLiteral("--control-port"), QStringLiteral("0")});
    server.command(("password " + kServicePassword).c_str());
    const QRegularExpression controlOn(QStringLiteral("control on 127\\.0\\.0\\.1:(\\d+)"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controlOn.match(server.output()).hasMatch(); }, kStepMs));
    const std::string control = controlOn.match(server.output()).captured(1).toStdString();

    // A whole minute, two to three minutes ahead: the warnings fall after
    // the watch's first minute.
    const auto restartAt =
        std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now() + 3min);
    const LocalTime local = LocalTimeOf(restartAt);
    char at[6];
    std::snprintf(at, sizeof at, "%02d:%02d", local.hour, local.minute);
    const std::filesystem::path runs = std::filesystem::path(folder.path()) / "runs.txt";
    WriteFiles(server, std::string("[[rule]]\nname = \"restart\"\npreset = \"restart\"\n") +
                           "mode = \"enforce\"\nat = \"" + at +
                           "\"\nplayers_at_most = 0\nmax_postpone = \"1h\"\n"
                           "warn = [\"60s\", \"30s\"]\nhook = [\"" +
                           ZB_RESTART_HOOK_EXECUTABLE + "\", \"" + control + "\", \"" +
                           runs.string() +
                           "\", \"6\", \"{host}\", \"{port}\"]\n"
                           "hook_time_limit = \"20s\"\nback_within = \"60s\"\n"
                           "maps = [\"Timberland\", \"Redstone\"]\n");
    WatchProcess watch(folder.path() + "/watch.conf");

    // Past its time by two polls, it still waits: the stand-in's players
    // play on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::chrono::system_clock::now() > restartAt + 7s; },
                                kRuleMs + kStepMs));
    EXPECT_EQ(Carried(server, "lo announce"), 2) << server.output().toStdString();
    EXPECT_TRUE(LinesOf(runs).empty()) << "no restart while the round goes on";
    const std::string log = watch.log();
    const std::vector<std::chrono::seconds> announced = DecisionTimes(log, "restart: announce");
    ASSERT_EQ(announced.size(), 2u) << log;
    const std::int64_t atOfDay =
        std::chrono::duration_cast<std::chrono::seconds>(restartAt.time_since_epoch()).count() %
        86400;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::int64_t due = atOfDay - (i == 0 ? 60 : 30);
        EXPECT_GE(announced[i].count(), due) << i;
    }

    server.command("roundend");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return watch.linesWith({"outcome=", "the map rotation is back"}) > 0;
        },
        kRuleMs))
        << watch.log() << server.output().toStdString();
    EXPECT_EQ(LinesOf(runs), std::vector<std::string>{"127.0.0.1 " + std::to_string(server.port())})
        << "the hook ran once, with the server's host and port";
    EXPECT_EQ(watch.linesWith({"decision=", ": run "}), 1) << watch.log();
    EXPECT_EQ(watch.linesWith({"outcome=", "the hook ran"}), 1) << watch.log();
    EXPECT_EQ(Carried(server, "sv clearmaps"), 1);
    EXPECT_EQ(Carried(server, "sv addmap Timberland"), 1);
    EXPECT_EQ(Carried(server, "sv addmap Redstone"), 1);
    EXPECT_GE(Carried(server, "sv listmaps"), 1);
    EXPECT_EQ(watch.linesWith({"msg=rule", "rule=restart", "why="}), 0)
        << "nothing to tell: back in time, the rotation as asked: " << watch.log();
    EXPECT_TRUE(watch.stop()) << watch.log();

    // Each announcement came with the first answered poll at or after its
    // mark, as the journal recorded the polls: within one poll of its time,
    // however late a loaded machine made that poll.
    const journal::JournalReader polls(
        journal::JournalFolderFor(std::filesystem::path(folder.path()) / "register.sqlite"),
        {.host = "127.0.0.1", .port = static_cast<std::uint16_t>(server.port())});
    const std::vector<journal::Record> records =
        polls.records(restartAt - 10min, restartAt + 10min);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto mark = restartAt - (i == 0 ? 60s : 30s);
        const auto first =
            std::find_if(records.begin(), records.end(),
                         [&](const journal::Record& r) { return r.answered() && r.at >= mark; });
        ASSERT_NE(first, records.end()) << i;
        const std::int64_t pollSecond =
            std::chrono::duration_cast<std::chrono::seconds>(first->at.time_since_epoch()).count() %
            86400;
        EXPECT_EQ(announced[i].count(), pollSecond) << i << ": on the first poll after its mark";
    }
}
#endif

}  // namespace
