// zorbalin-watch --backtest run as a process, as an owner tries a rules
// file on his servers' history: what it prints, which polls it reads, how it
// refuses, and that the register it reads is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/ProgramRun.h"
#include "journal/PollJournal.h"
#include "register/PlayerRegister.h"
#include "support/StatusReplyBuilder.h"
#include "support/WorkingFolder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kPingRule[] = R"([[rule]]
name = "ping"
preset = "ping"
max_ping = 250
over = "3m"
grace = "60s"
)";

void WriteOwnerOnly(const std::string& name, const std::string& bytes) {
    WorkingFolder::write(name, bytes);
    fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write);
}

// Every file of the folder (and below) with its bytes' size and hash.
std::map<std::string, std::string> Files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            const std::string bytes = WorkingFolder::read(entry.path().string());
            files[fs::relative(entry.path(), folder).string()] =
                std::to_string(bytes.size()) + " " +
                std::to_string(std::hash<std::string>()(bytes));
        }
    }
    return files;
}

// Eight minutes of one player whose ping stays at 400 beside one at 60.
void RecordHighPing(journal::PollJournal& journal, const journal::Server& server,
                    journal::WallTime start, const char* nick) {
    for (int i = 0; i < 48; ++i) {
        StatusReplyBuilder reply;
        reply.addPlayer({.nick = "Ala", .ping = "60"});
        reply.addPlayer({.nick = PL(nick), .ping = "400"});
        journal.record(server, start + i * 10s, reply.build());
    }
}

class WatchBacktest : public ::testing::Test {
protected:
    void SetUp() override {
        WorkingFolder::write("config.cfg",
                             "Turniej\r\n127.0.0.1\r\n26001\r\nNocny\r\n127.0.0.1\r\n"
                             "26002\r\n");
        WriteOwnerOnly("watch.conf",
                       "[servers]\nlist = config.cfg\n[register]\nfile = "
                       "data/register.sqlite\n");
        WorkingFolder::write("ping.toml", kPingRule);
        fs::create_directories("data");
        reg::PlayerRegister("data/register.sqlite").setNote("Ala", "stała", journal::WallTime{});
        // Turniej's history: today two hours ago, and three days ago; the
        // back-test replays up to the present.
        const journal::WallTime now = journal::WallClock::now();
        journal::PollJournal journal("data/register.journal", 7);
        const journal::Server turniej{.host = "127.0.0.1", .port = 26001};
        RecordHighPing(journal, turniej, now - 2h, "Żbik");
        RecordHighPing(journal, turniej, now - 72h, "Stary");
        journal.recordUnanswered(turniej, now - 1h);
    }

    ProgramRun backtest(QStringList more) {
        QStringList arguments = {QStringLiteral("--config"), Utf8(m_folder.path() + "/watch.conf")};
        arguments += more;
        return ProgramRun(ZB_WATCH_EXECUTABLE, arguments);
    }

    static bool Holds(const std::vector<std::string>& lines, const std::string& part) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }

    WorkingFolder m_folder;
};

TEST_F(WatchBacktest, PrintsEachDecisionThenTheSummaryAndLeavesTheRegisterAsItWas) {
    const std::map<std::string, std::string> before = Files(m_folder.path() + "/data");
    ProgramRun run = backtest({QStringLiteral("--backtest"), QStringLiteral("ping.toml")});
    ASSERT_EQ(run.exitStatus(), 0) << run.err();
    const std::vector<std::string> lines = run.outLines();
    // Warned, then kicked, in a dry run: each of the two players once.
    EXPECT_TRUE(Holds(lines, " Turniej ping Stary(#1): would warn ")) << run.out();
    EXPECT_TRUE(Holds(lines, " Turniej ping Żbik(#1): would kick ")) << run.out();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], "summary:") << run.out();
    EXPECT_EQ(lines.back(), "  ping: 4 decisions (2 would warn, 2 would kick), 2 players");
    // The older history first: the lines come in the order of the polls.
    const auto stary = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Stary") != std::string::npos;
    });
    const auto zbik = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Żbik") != std::string::npos;
    });
    EXPECT_LT(stary, zbik);
    // What was read of each server, in the log; the one without a journal
    // is read too, and has nothing.
    EXPECT_NE(run.err().find("msg=replayed server=Turniej"), std::string::npos) << run.err();
    EXPECT_NE(run.err().find("polls=97 unanswered=1 decisions=4"), std::string::npos) << run.err();
    EXPECT_NE(run.err().find("server=Nocny"), std::string::npos) << run.err();
    EXPECT_EQ(Files(m_folder.path() + "/data"), before) << "nothing written beside the register";
}

TEST_F(WatchBacktest, TheDaysAndTheServerChooseWhatIsReplayed) {
    {
        ProgramRun run = backtest({QStringLiteral("--backtest"), QStringLiteral("ping.toml"),
                                   QStringLiteral("--days"), QStringLiteral("1")});
        ASSERT_EQ(run.exitStatus(), 0) << run.err();
        EXPECT_FALSE(Holds(run.outLines(), "Stary")) << "three days ago is not the last day";
        EXPECT_TRUE(
            Holds(run.outLines(), "  ping: 2 decisions (1 would warn, 1 would kick), 1 player"))
            << run.out();
    }
    for (const char* other : {"Nocny", "nocny", "127.0.0.1:26002"}) {
        ProgramRun run = backtest({QStringLiteral("--backtest"), QStringLiteral("ping.toml"),
                                   QStringLiteral("--server"), QString::fromUtf8(other)});
        ASSERT_EQ(run.exitStatus(), 0) << run.err();
        EXPECT_EQ(run.outLines(), (std::vector<std::string>{"summary:", "  ping: no decision"}))
            << other << ": another server's journal, which is empty";
    }
}

TEST_F(WatchBacktest, RefusesWhatCannotBeReplayed) {
    WorkingFolder::write(
        "bad.toml", "[[rule]]\nname = \"ping\"\npreset = \"ping\"\nmax_ping = 250\nmax_pong = 1\n");
    WorkingFolder::write("elsewhere.toml", std::string(kPingRule) + "servers = [\"Dzienny\"]\n");
    struct Case {
        QStringList arguments;
        const char* told;
        const char* why;
    };
    const Case cases[] = {
        {{QStringLiteral("--backtest"), QStringLiteral("bad.toml")},
         "bad.toml:5",
         "a wrong key, by its line"},
        {{QStringLiteral("--backtest"), QStringLiteral("missing.toml")},
         "missing.toml",
         "no such file"},
        {{QStringLiteral("--backtest"), QStringLiteral("elsewhere.toml")},
         "the server 'Dzienny' is not in the server list",
         "a rule for a server the list does not have, refused as the service refuses it"},
        {{QStringLiteral("--backtest"), QStringLiteral("ping.toml"), QStringLiteral("--server"),
          QStringLiteral("Dzienny")},
         "Dzienny",
         "a server the list does not have"},
        {{QStringLiteral("--backtest"), QStringLiteral("ping.toml"), QStringLiteral("--days"),
          QStringLiteral("0")},
         "--days",
         "no days at all"},
        {{QStringLiteral("--server"), QStringLiteral("Nocny")}, "--backtest", "--server alone"},
        {{QStringLiteral("--backtest"), QStringLiteral("ping.toml"), QStringLiteral("--once")},
         "--backtest",
         "two things at once"},
    };
    for (const Case& c : cases) {
        ProgramRun run = backtest(c.arguments);
        EXPECT_EQ(run.exitStatus(), 64) << c.why;
        EXPECT_NE(run.err().find(c.told), std::string::npos) << c.why << "\n" << run.err();
        EXPECT_EQ(run.out(), "") << c.why;
    }
}

}  // namespace
