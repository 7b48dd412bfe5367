// zorbalin-watch's standing duties against igi2-standin as a process, the
// way a server treats it: a console that forgets an idle login, two servers
// sharing their bans, and a console that loses administration datagrams.
// Each run also proves that the password reached nothing the service wrote.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QTest>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "admin/BanListing.h"
#include "admin/Moderation.h"
#include "admin/ServiceConsole.h"
#include "channel/UdpChannel.h"
#include "register/PlayerRegister.h"
#include "register/RegisterModerationLog.h"
#include "support/StandinProcess.h"
#include "support/WatchRun.h"
#include "support/WindowBan.h"
#include "support/WorkingFolder.h"

namespace {

using namespace std::chrono_literals;

// Bounds that only cut a failing test short.
constexpr int kStepMs = 30000;
constexpr int kLongRunMs = 300000;

reg::RegisterServer Where(const StandinProcess& server, const char* name) {
    return {.host = "127.0.0.1", .port = static_cast<std::uint16_t>(server.port()), .name = name};
}

std::string ListLine(const StandinProcess& server, const char* name) {
    return std::string(name) + "\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\n";
}

// The configuration of a run on the folder's config.cfg and register.
std::string WatchConfig(const std::string& admin) {
    return "[servers]\nlist = config.cfg\ninterval = 3\n[register]\nfile = register.sqlite\n" +
           std::string("[admin]\npasswords = passwords\n") + admin;
}

// How many lines of the stand-in's output, from `from` on, match.
int CountLines(const QString& output, qsizetype from, const QRegularExpression& pattern) {
    int count = 0;
    for (const QString& line : output.mid(from).split(QLatin1Char('\n'))) {
        count += pattern.match(line).hasMatch() ? 1 : 0;
    }
    return count;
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

bool BanStateIs(reg::PlayerRegister& reader, std::int64_t banId, reg::BanState state) {
    const std::optional<reg::BanRecord> ban = reader.ban(banId);
    return ban && ban->state == state;
}

// The stand-in's console forgets a login unused for six seconds, as the
// game's does. The service, logged in and looking up addresses at every
// poll, is held still for longer than that; it logs in once more and lifts
// the hour's ban the window gave.
TEST(WatchDuties, AServiceDroppedByAnIdleConsoleLogsInOnceMoreAndLiftsTheBan) {
    WorkingFolder folder;
    StandinProcess server({QStringLiteral("--login-idle"), QStringLiteral("6")});
    server.command(("password " + kServicePassword).c_str());
    const std::filesystem::path registerFile =
        std::filesystem::path(folder.path()) / "register.sqlite";
    const reg::RegisterServer where = Where(server, "Stand-in");
    WorkingFolder::write("config.cfg", ListLine(server, "Stand-in"));
    Text address;
    std::int64_t banId = 0;
    ASSERT_NO_FATAL_FAILURE(BanForAnHourInTheWindow(
        where, registerFile, Text::FromBytes(kServicePassword), address, banId));

    WriteOwnerOnly("passwords", PasswordLine(server.port()));
    WriteOwnerOnly("watch.conf", WatchConfig(""));
    reg::PlayerRegister reader(registerFile);
    const qsizetype from = server.output().size();
    const QRegularExpression login(
        QStringLiteral("\\|/%1\\| \\d+ bytes, 1 reply")
            .arg(QRegularExpression::escape(QString::fromStdString(kServicePassword))));
    WatchProcess watch(folder.path() + "/watch.conf");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return CountLines(server.output(), from, login) == 1 &&
                   server.output().mid(from).contains(QStringLiteral("|/sv finger|"));
        },
        kStepMs))
        << watch.log();

    // The service stopped past the idle time (the duration is what the
    // console goes by); meanwhile the ban's hour passes.
    watch.pause();
    const auto paused = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::chrono::steady_clock::now() - paused > 7s; }, kStepMs));
    MoveBansBack(registerFile, 61min);
    watch.resume();

    ASSERT_TRUE(QTest::qWaitFor([&] { return BanStateIs(reader, banId, reg::BanState::Lifted); },
                                kStepMs * 2))
        << watch.log() << server.output().mid(from).toStdString();
    EXPECT_TRUE(watch.stop()) << watch.log();
    const QString seen = server.output();
    EXPECT_EQ(CountLines(seen, from, login), 2)
        << "logged in again once: " << seen.mid(from).toStdString();
    const std::vector<reg::ActionRecord> unbans = reader.actions("", "sv unban");
    ASSERT_EQ(unbans.size(), 1u);
    EXPECT_EQ(unbans[0].action.command, "sv unban 1");
    EXPECT_EQ(watch.linesWith({"msg=ban_lifted"}), 1) << watch.log();
    EXPECT_TRUE(ServerBans(server.port()).empty()) << "the stand-in still bans " << address;
    ExpectPasswordNowhere(folder.path(), watch.log());
}

// An address banned on one listed server is banned on the other as soon as
// the address lookup sees it there, recorded as carrying the first ban, and
// both are lifted when the first one's time is up.
TEST(WatchDuties, ABanOnOneServerIsCarriedToTheOtherAndLiftedWithIt) {
    WorkingFolder folder;
    StandinProcess first({QStringLiteral("--replies")});
    StandinProcess second({QStringLiteral("--replies")});
    first.command(("password " + kServicePassword).c_str());
    second.command(("password " + kServicePassword).c_str());
    const std::filesystem::path registerFile =
        std::filesystem::path(folder.path()) / "register.sqlite";
    const reg::RegisterServer firstWhere = Where(first, "First");
    const reg::RegisterServer secondWhere = Where(second, "Second");
    WorkingFolder::write("config.cfg", ListLine(first, "First") + ListLine(second, "Second"));
    const std::string address = "10.77.1.9";

    // An administrator bans the cheat on the first server for an hour, as
    // the window does: the core's ban, recorded in the register.
    std::int64_t banId = 0;
    {
        const int number = Join(first, "Cheat", address);
        reg::PlayerRegister playerRegister(registerFile);
        reg::RegisterModerationLog log(&playerRegister, firstWhere);
        UdpChannel channel;
        ServiceConsole console(channel, "127.0.0.1", first.port(),
                               Text::FromBytes(kServicePassword));
        QuietSink sink;
        const Moderator moderator{
            .console = console, .sink = sink, .log = &log, .now = reg::WallClock::now};
        ASSERT_EQ(console.logIn(), ServiceConsole::Login::Accepted);
        console.aim();
        ASSERT_TRUE(Ban(
            moderator,
            {.nick = "Cheat", .number = number, .team = {}, .address = Text::FromBytes(address)},
            {.reason = "aimbot", .limit = reg::BanLimit::Hour}));
        const std::vector<reg::BanRecord> bans = playerRegister.bans(firstWhere);
        ASSERT_EQ(bans.size(), 1u);
        ASSERT_EQ(bans[0].state, reg::BanState::Active);
        banId = bans[0].id;
    }
    ASSERT_EQ(ServerBans(first.port()).size(), 1u);

    WriteOwnerOnly("passwords", PasswordLine(first.port()) + PasswordLine(second.port()));
    WriteOwnerOnly("watch.conf", WatchConfig("ban_everywhere = true\n"));
    WatchProcess watch(folder.path() + "/watch.conf");
    // Logged in to the second server and looking its players up.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return second.output().contains(QStringLiteral("|/sv finger|")); }, kStepMs))
        << watch.log();

    Join(second, "Cheat again", address);
    reg::PlayerRegister reader(registerFile);
    std::optional<reg::BanRecord> carried;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<reg::BanRecord> bans = reader.bans(secondWhere);
            if (!bans.empty()) {
                carried = bans[0];
            }
            return carried && carried->state == reg::BanState::Active;
        },
        kStepMs))
        << watch.log();
    EXPECT_EQ(carried->address, Text::FromBytes(address));
    EXPECT_EQ(carried->carriesBan, banId);
    EXPECT_EQ(carried->who, "zorbalin-watch");
    // The polls that showed him on the second server before its ban: the
    // ban follows the first lookup that sees him.
    const QString seen = second.output();
    const qsizetype banned = seen.indexOf(QStringLiteral("|/sv ban "));
    ASSERT_GE(banned, 0);
    EXPECT_LE(seen.left(banned).count(QStringLiteral("\\Cheat again\\")), 2) << seen.toStdString();
    EXPECT_EQ(seen.count(QStringLiteral("|/sv ban ")), 1) << "banned once";
    const std::vector<BanEntry> secondBans = ServerBans(second.port());
    ASSERT_EQ(secondBans.size(), 1u);
    EXPECT_EQ(secondBans[0].address.text(), Text::FromBytes(address));

    // The first ban's hour is up: it is lifted, and the one carrying it too.
    MoveBansBack(registerFile, 61min, banId);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return BanStateIs(reader, banId, reg::BanState::Lifted) &&
                   BanStateIs(reader, carried->id, reg::BanState::Lifted);
        },
        kStepMs * 2))
        << watch.log();
    EXPECT_TRUE(watch.stop()) << watch.log();
    EXPECT_EQ(reader.ban(banId)->liftedHow, reg::kLiftedExpired);
    EXPECT_EQ(reader.ban(carried->id)->liftedHow, reg::kLiftedWithCarried);
    EXPECT_TRUE(ServerBans(first.port()).empty());
    EXPECT_TRUE(ServerBans(second.port()).empty());
    EXPECT_EQ(watch.linesWith({"msg=ban_carried"}), 1) << watch.log();
    EXPECT_EQ(watch.linesWith({"msg=ban_lifted"}), 1) << watch.log();
    EXPECT_EQ(watch.linesWith({"msg=carried_ban_lifted"}), 1) << watch.log();
    ExpectPasswordNowhere(folder.path(), watch.log());
}

// Milliseconds since the local midnight, as the stand-in stamps its lines.
long long LocalMsOfDay(reg::WallTime at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
    return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 + millis;
}

struct Banned {
    std::string nick;
    std::string address;
    std::optional<reg::WallTime> due;  // none: not within the run
    std::int64_t banId = 0;
};

// What the server answers to one datagram: every reply until a pause.
std::vector<Text> Exchange(UdpChannel& channel, const Text& datagram) {
    channel.send(datagram);
    std::vector<Text> replies;
    for (Text reply = channel.receive(); !reply.empty(); reply = channel.receive()) {
        replies.push_back(reply);
    }
    return replies;
}

bool Listed(UdpChannel& channel, const std::string& nick) {
    const std::vector<Text> replies = Exchange(channel, "\\status\\");
    return !replies.empty() && replies[0].bytes().find("\\" + nick + "\\") != std::string::npos;
}

// A console that loses three in ten administration datagrams and replies,
// and thirty bans, twenty of them due before or during the run and ten
// not: each "sv unban N" the server carries out must name, by the list as
// it stands then, a ban that is due; nothing goes twice; and each due ban
// ends lifted (gone from the list) or waiting for the administrator (still
// listed) with one alert. At this loss hardly any read of the thirty-line
// listing is whole: the lifts rest on reads taken together, which only a
// change of the list between them stops.
TEST(WatchDuties, ALossyConsoleLiftsOnlyDueBansAndTellsEachItCouldNotOnce) {
    WorkingFolder folder;
    StandinProcess server({QStringLiteral("--drop-admin"), QStringLiteral("30"),
                           QStringLiteral("--seed"), QStringLiteral("33")});
    server.command(("password " + kServicePassword).c_str());
    const std::filesystem::path registerFile =
        std::filesystem::path(folder.path()) / "register.sqlite";
    const reg::RegisterServer where = Where(server, "Stand-in");
    WorkingFolder::write("config.cfg", ListLine(server, "Stand-in"));

    // The bans, made on the server one by one (a ban datagram is sent again
    // only while the status still shows the player) and recorded as the
    // window does; the due ones come due over the run's first half minute.
    constexpr int kBans = 30;
    std::vector<Banned> bans;
    {
        UdpChannel channel(300ms);
        channel.setHost("127.0.0.1");
        channel.setPort(server.port());
        reg::PlayerRegister playerRegister(registerFile);
        const reg::WallTime now = reg::WallClock::now();
        for (int i = 0; i < kBans; ++i) {
            Banned ban{.nick = "Banned" + std::to_string(i),
                       .address = "10.33.0." + std::to_string(i + 1),
                       .due = std::nullopt};
            const int number = Join(server, ban.nick, ban.address);
            for (int tries = 0; tries < 40 && Listed(channel, ban.nick); ++tries) {
                Exchange(channel, Text::FromBytes("/sv ban " + std::to_string(number)));
            }
            ASSERT_FALSE(Listed(channel, ban.nick)) << "the stand-in never banned " << ban.nick;
            const bool dueInRun = i % 3 != 2;
            if (dueInRun) {
                ban.due = now + std::chrono::seconds(i) - 5s;
            }
            ban.banId = playerRegister.addBan(
                where, {.at = dueInRun ? *ban.due - 1h : now,
                        .address = Text::FromBytes(ban.address),
                        .nick = Text::FromBytes(ban.nick),
                        .playerNumber = number,
                        .reason = "test",
                        .limit = dueInRun ? reg::BanLimit::Hour : reg::BanLimit::Day});
            bans.push_back(ban);
        }
    }

    WriteOwnerOnly("passwords", PasswordLine(server.port()));
    WriteOwnerOnly("watch.conf", WatchConfig(""));
    // The stand-in's output comes through a pipe that nothing read during
    // the blocking exchanges above: a line it prints after them marks
    // where the run's own datagrams begin.
    server.command(("password " + kServicePassword).c_str());
    const QString mark = QStringLiteral("* password");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.output().count(mark) >= 2; }, kStepMs));
    const qsizetype from = server.output().lastIndexOf(mark);
    const auto started = reg::WallClock::now();
    // Each exchange ends in a silence, which on loopback needs no 700 ms:
    // the losses cost the run time-outs by the hundred.
    WatchProcess watch(folder.path() + "/watch.conf",
                       {QStringLiteral("--timeout"), QStringLiteral("200")});
    reg::PlayerRegister reader(registerFile);
    // Every due ban settled: lifted, or waiting for the administrator and
    // told (a marked ban is tried once more after a login, so it may still
    // be lifted later; it is looked at as it stands when the run ends).
    const bool settled = QTest::qWaitFor(
        [&] {
            return std::all_of(bans.begin(), bans.end(), [&](const Banned& ban) {
                if (!ban.due) {
                    return true;
                }
                const std::optional<reg::BanRecord> record = reader.ban(ban.banId);
                if (!record) {
                    return false;
                }
                return record->state == reg::BanState::Lifted ||
                       (record->state == reg::BanState::NeedsAttention &&
                        watch.linesWith({"msg=needs_administrator",
                                         "ban=" + std::to_string(ban.banId) + " "}) > 0);
            });
        },
        kLongRunMs);
    EXPECT_TRUE(watch.stop()) << watch.log();
    ASSERT_TRUE(settled) << watch.log();

    // The server's list, replayed from its own record of the datagrams it
    // carried out, each unban checked against the list as it stood.
    std::vector<const Banned*> list;
    for (const Banned& ban : bans) {
        list.push_back(&ban);
    }
    const long long startMs = LocalMsOfDay(started);
    const auto msOfLine = [&](const QString& line) {
        const long long ms =
            ((line.mid(0, 2).toLongLong() * 60 + line.mid(3, 2).toLongLong()) * 60 +
             line.mid(6, 2).toLongLong()) *
                1000 +
            line.mid(9, 3).toLongLong();
        return ms < startMs ? ms + 86400000 : ms;  // past midnight
    };
    const QRegularExpression unban(QStringLiteral("\\|/sv unban (\\d+)\\| \\d+ bytes, (.*)$"));
    int unbansCarriedOut = 0;
    for (const QString& line : server.output().mid(from).split(QLatin1Char('\n'))) {
        EXPECT_FALSE(line.contains(QStringLiteral("|/sv ban ")))
            << "nothing is banned here: " << line.toStdString();
        const QRegularExpressionMatch m = unban.match(line);
        if (!m.hasMatch() || m.captured(2).startsWith(QStringLiteral("dropped")) ||
            m.captured(2).startsWith(QStringLiteral("not logged in"))) {
            continue;
        }
        ++unbansCarriedOut;
        const int number = m.captured(1).toInt();
        ASSERT_TRUE(number >= 1 && number <= static_cast<int>(list.size()))
            << "unban of an entry not listed: " << line.toStdString();
        const Banned* lifted = list[static_cast<std::size_t>(number - 1)];
        ASSERT_TRUE(lifted->due) << line.toStdString() << " lifted " << lifted->nick
                                 << "'s ban, not due";
        EXPECT_LE(LocalMsOfDay(*lifted->due), msOfLine(line))
            << line.toStdString() << " lifted " << lifted->nick << "'s ban before it was due";
        list.erase(list.begin() + number - 1);
    }

    int lifted = 0;
    int waiting = 0;
    for (const Banned& ban : bans) {
        const std::optional<reg::BanRecord> record = reader.ban(ban.banId);
        ASSERT_TRUE(record);
        const bool listed = std::find(list.begin(), list.end(), &ban) != list.end();
        const int alerts =
            watch.linesWith({"msg=needs_administrator", "ban=" + std::to_string(ban.banId) + " "});
        if (!ban.due) {
            EXPECT_EQ(record->state, reg::BanState::Active) << ban.nick;
            EXPECT_TRUE(listed) << ban.nick;
            EXPECT_EQ(alerts, 0) << ban.nick;
        } else if (record->state == reg::BanState::Lifted) {
            ++lifted;
            EXPECT_FALSE(listed) << ban.nick << " is lifted in the register, not on the server";
            EXPECT_EQ(record->liftedHow, reg::kLiftedExpired) << ban.nick;
            EXPECT_LE(alerts, 1) << ban.nick;
        } else {
            ++waiting;
            EXPECT_EQ(record->state, reg::BanState::NeedsAttention) << ban.nick;
            EXPECT_TRUE(listed) << ban.nick << " waits for the administrator, yet was unbanned";
            EXPECT_EQ(alerts, 1) << ban.nick << " told once: " << watch.log();
        }
    }
    EXPECT_EQ(unbansCarriedOut, lifted) << "each lift one unban, none twice";
    EXPECT_EQ(watch.linesWith({"msg=ban_lifted"}), lifted) << watch.log();
    std::printf("lossy console: %d lifted, %d waiting for the administrator\n", lifted, waiting);
    ExpectPasswordNowhere(folder.path(), watch.log());
}

}  // namespace
