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

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
    const QString wanted = QStringLiteral("|/%1|").arg(QString::fromStdString(command));
    int count = 0;
    for (const QString& line : server.output().split(QLatin1Char('\n'))) {
        count += line.contains(wanted) && !line.contains(QStringLiteral("dropped")) ? 1 : 0;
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

// The time of a decision line ("2027-01-04T21:03:00Z ..."), from the log's
// decision field.
std::optional<std::chrono::seconds> DecisionTime(const std::string& log,
                                                 const std::string& decision) {
    const std::size_t at = log.find(decision);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t start = log.rfind("decision=\"", at);
    if (start == std::string::npos) {
        return std::nullopt;
    }
    const std::string stamp = log.substr(start + 10, 20);  // YYYY-MM-DDTHH:MM:SSZ
    const int h = std::stoi(stamp.substr(11, 2));
    const int m = std::stoi(stamp.substr(14, 2));
    const int s = std::stoi(stamp.substr(17, 2));
    return std::chrono::seconds(h * 3600 + m * 60 + s);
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
            EXPECT_EQ(watch.linesWith({"msg=rule", "rule=ping", "nick=Kuba", "why="}), 2)
                << "the would-warn and the would-kick, each told once: " << watch.log();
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

}  // namespace
