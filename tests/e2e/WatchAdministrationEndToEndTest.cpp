// A ban given in the window is lifted by zorbalin-watch when its time is up:
// the real window bans a player for an hour against igi2-standin as a
// process, recording it in a register file; the window closes; the hour is
// made to have passed by moving the ban's times in the file back (the file
// is what both programs go by); and zorbalin-watch, run as a process with
// that register and the server's password, lifts it by the number the
// server lists. Its password reaches no file it writes and no line it logs.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTableView>
#include <QTest>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "admin/BanListing.h"
#include "admin/Moderation.h"
#include "admin/ServiceConsole.h"
#include "app/MainWindow.h"
#include "app/ProgramState.h"
#include "channel/UdpChannel.h"
#include "register/PlayerRegister.h"
#include "status/PlayerColumns.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedModerationBoxes.h"
#include "support/StandinProcess.h"
#include "support/WorkingFolder.h"
#include "ui/QtText.h"

namespace {

using namespace std::chrono_literals;

// Bounds that only cut a failing test short.
constexpr int kPollMs = 5000;
constexpr int kLiftMs = 60000;

// A colon and a "#" in it, as the passwords file allows.
const std::string kPassword = "Zb-Pa55:w0rd#7q";

class QuietSink : public ModerationSink {
public:
    void line(const Text&) override {}
    void attention(const Text&) override {}
};

// The stand-in's own ban list, read as any administrator would.
std::vector<BanEntry> ServerBans(int port) {
    UdpChannel channel;
    ServiceConsole console(channel, "127.0.0.1", port, Text::FromBytes(kPassword));
    QuietSink sink;
    const Moderator moderator{
        .console = console, .sink = sink, .log = nullptr, .now = reg::WallClock::now};
    EXPECT_EQ(console.logIn(), ServiceConsole::Login::Accepted);
    return ReadBanListing(moderator).entries();
}

// The hour made to have passed: both programs take a ban's times from the
// file.
void MoveBansBack(const std::filesystem::path& file, std::chrono::seconds by) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE bans SET at = at - " + std::to_string(by.count()) +
                            ", until = until - " + std::to_string(by.count());
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteOwnerOnly(const std::string& name, const std::string& bytes) {
    WorkingFolder::write(name, bytes);
    std::filesystem::permissions(
        name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(WatchAdministration, ABanOfAnHourGivenInTheWindowIsLiftedByTheServiceWhenItIsUp) {
    WorkingFolder folder;
    StandinProcess server;
    server.command(("password " + kPassword).c_str());
    const std::filesystem::path registerFile =
        std::filesystem::path(folder.path()) / "register.sqlite";
    const reg::RegisterServer where{
        .host = "127.0.0.1", .port = static_cast<std::uint16_t>(server.port()), .name = "Stand-in"};
    WorkingFolder::write("config.cfg",
                         "Stand-in\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\n");

    // The window bans the first player for an hour, and closes.
    Text address;
    std::int64_t banId = 0;
    {
        ScriptedDialogs dialogs;
        ScriptedModerationBoxes boxes;
        ProgramState state;
        reg::PlayerRegister playerRegister(registerFile);
        auto form = std::make_unique<MainWindow>(state, std::make_unique<UdpChannel>());
        form->setPlayerRegister(&playerRegister);
        form->windowCreated();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->serverInfo.lineCount() == 11; }, kPollMs));
        form->password.setText(Text::FromBytes(kPassword));
        form->loginClicked();
        ASSERT_TRUE(state.loggedIn);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !form->igiGrid.cell(PlayerColumn::Address, 1).empty(); }, kPollMs));
        address = SoleAddressIn(form->igiGrid.cell(PlayerColumn::Address, 1))->text();
        boxes.bans.push_back(BanRequest{.reason = "spawn killing", .limit = reg::BanLimit::Hour});
        QTableView* view = form->igiGrid.view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, PlayerColumn::Nick)).center());
        form->banItemClicked();
        const std::vector<reg::BanRecord> bans = playerRegister.bans(where);
        ASSERT_EQ(bans.size(), 1u);
        ASSERT_EQ(bans[0].state, reg::BanState::Active);
        banId = bans[0].id;
        form.reset();
    }
    ASSERT_EQ(ServerBans(server.port()).size(), 1u);
    MoveBansBack(registerFile, 61min);

    WriteOwnerOnly("passwords",
                   "127.0.0.1:" + std::to_string(server.port()) + ":" + kPassword + "\n");
    WriteOwnerOnly("watch.conf",
                   "[servers]\nlist = config.cfg\ninterval = 3\n"
                   "[register]\nfile = register.sqlite\n");
    QProcess watch;
    watch.start(
        QStringLiteral(ZB_WATCH_EXECUTABLE),
        {QStringLiteral("--config"), QString::fromStdString(folder.path() + "/watch.conf")});
    ASSERT_TRUE(watch.waitForStarted(kPollMs));
    reg::PlayerRegister reader(registerFile);
    const bool lifted = QTest::qWaitFor(
        [&] {
            const std::optional<reg::BanRecord> ban = reader.ban(banId);
            return ban && ban->state == reg::BanState::Lifted;
        },
        kLiftMs);
    watch.terminate();
    ASSERT_TRUE(watch.waitForFinished(kPollMs));
    const std::string log = watch.readAllStandardError().toStdString();
    ASSERT_TRUE(lifted) << log;
    EXPECT_EQ(watch.exitCode(), 0) << log;

    EXPECT_TRUE(ServerBans(server.port()).empty()) << "the stand-in still bans " << address;
    const std::optional<reg::BanRecord> ban = reader.ban(banId);
    ASSERT_TRUE(ban);
    EXPECT_EQ(ban->liftedHow, reg::kLiftedExpired);
    const std::vector<reg::ActionRecord> unbans = reader.actions("", "sv unban");
    ASSERT_EQ(unbans.size(), 1u) << "one unban, with the number the server listed";
    EXPECT_EQ(unbans[0].action.command, "sv unban 1");
    EXPECT_EQ(unbans[0].action.who, "zorbalin-watch") << "the service's doing, not a user's";
    EXPECT_TRUE(reader.holdBanLease(where, "zorbalin 1@test", reg::WallClock::now(), 60s))
        << "the service gave its lease back when it stopped";
    EXPECT_TRUE(
        std::filesystem::is_directory(std::filesystem::path(folder.path()) / "register.journal"))
        << "the answered polls are journalled";
    EXPECT_NE(log.find("msg=ban_lifted"), std::string::npos) << log;

    // Neither the log nor anything the service wrote holds the password:
    // the register and its -wal, the state, the journal.
    EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (entry.is_regular_file() && entry.path().filename() != "passwords") {
            EXPECT_EQ(Bytes(entry.path()).find(kPassword), std::string::npos) << entry.path();
        }
    }
}

}  // namespace
