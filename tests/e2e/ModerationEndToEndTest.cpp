// Kicks, bans and their time limits with the real window, the real UDP
// channel and a real register file, against igi2-standin as a process: what
// the server's own ban list holds is what the stand-in answers.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "admin/BanListing.h"
#include "app/MainWindow.h"
#include "app/ProgramState.h"
#include "channel/UdpChannel.h"
#include "register/PlayerRegister.h"
#include "register/ui/RegisterWindow.h"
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

class ModerationAgainstStandin : public testing::Test {
protected:
    ModerationAgainstStandin() {
        WorkingFolder::write("config.cfg",
                             "Stand-in\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\n");
        form = std::make_unique<MainWindow>(state, std::make_unique<UdpChannel>());
        form->setPlayerRegister(&playerRegister);
        // The lambda reads the member on every call, so adding to now moves the window's time at
        // once.
        form->setWallClock([this] { return now; });
        form->windowCreated();
        form->show();
    }
    // The window goes while the state, register and clock it was given still exist.
    ~ModerationAgainstStandin() override { form.reset(); }

    // Logged in, and a poll later the address column filled in.
    void logInAndSeeAddresses() {
        // qWaitFor keeps the event loop turning, so timers and the socket go on working during the
        // wait. Eleven lines mean that a poll has been answered.
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return form->serverInfo.lineCount() == 11; }, kPollMs));
        form->password.setText("secret");
        form->loginClicked();
        ASSERT_TRUE(state.loggedIn);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !form->igiGrid.cell(PlayerColumn::Address, 1).empty(); }, kPollMs));
    }

    void select(const ui::StringGrid& grid, int row) {
        // Grid rows of players count from 1 and model rows from 0, so row 1 is model index 0. The
        // click goes to the viewport because visualRect gives viewport coordinates.
        QTableView* view = grid.view();
        const QPoint at =
            view->visualRect(view->model()->index(row - 1, PlayerColumn::Nick)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    std::vector<BanEntry> serverBans() { return form->readBanListing().entries(); }

    // Order matters: the register's path is made from this folder, so the folder is built before
    // the register and destroyed after it.
    WorkingFolder folder;
    StandinProcess server;
    ScriptedDialogs dialogs;
    ScriptedModerationBoxes boxes;
    ProgramState state;
    reg::PlayerRegister playerRegister{std::filesystem::path(folder.path()) / "register.sqlite"};
    // Starts at the real time, then stands still until a test adds to it.
    reg::WallTime now = reg::WallClock::now();
    std::unique_ptr<MainWindow> form;
};

TEST_F(ModerationAgainstStandin, AnHoursBanIsListedAndLiftedByTheListedNumberWhenItIsUp) {
    logInAndSeeAddresses();
    const Text nick = form->igiGrid.cell(PlayerColumn::Nick, 1);
    const Text address = SoleAddressIn(form->igiGrid.cell(PlayerColumn::Address, 1))->text();

    // The box's answer has to be waiting before banItemClicked runs.
    boxes.bans.push_back(BanRequest{.reason = "spawn killing", .limit = reg::BanLimit::Hour});
    select(form->igiGrid, 1);
    form->banItemClicked();

    // The stand-in lists the address, and the register has the ban.
    const std::vector<BanEntry> listed = serverBans();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].address.text(), address);
    // The same host, port and name as in config.cfg, so the register is asked about the server the
    // window uses.
    const reg::RegisterServer where{
        .host = "127.0.0.1", .port = static_cast<std::uint16_t>(server.port()), .name = "Stand-in"};
    std::vector<reg::BanRecord> bans = playerRegister.bans(where);
    ASSERT_EQ(bans.size(), 1u);
    EXPECT_EQ(bans[0].nick, nick);
    EXPECT_EQ(bans[0].reason, "spawn killing");
    EXPECT_EQ(bans[0].state, reg::BanState::Active);
    const std::vector<reg::ActionRecord> journal = playerRegister.actions("", "sv ban");
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].action.reason, "spawn killing");

    // Not yet: nothing is lifted before its time.
    now += 59min;
    // The tick is called directly, with 59 of the ban's 60 minutes gone.
    form->banExpiryTick();
    EXPECT_EQ(serverBans().size(), 1u);

    // 59 + 2 = 61 minutes since the ban, one past its limit.
    now += 2min;
    form->banExpiryTick();
    EXPECT_TRUE(serverBans().empty()) << "the stand-in still bans the address";
    // The earlier vector is a copy, so the bans are read again. A lifted ban stays in the register
    // as a record with a new state.
    bans = playerRegister.bans(where);
    ASSERT_EQ(bans.size(), 1u);
    EXPECT_EQ(bans[0].state, reg::BanState::Lifted);
    EXPECT_TRUE(bans[0].liftedAt.has_value());
}

// The tab's unban asks first, naming the player; once lifted, the ban is
// one row, the register's lifted ban.
TEST_F(ModerationAgainstStandin, TheTabsUnbanAsksAndShowsTheLiftedBanOnce) {
    logInAndSeeAddresses();
    const Text nick = form->igiGrid.cell(PlayerColumn::Nick, 1);
    const Text address = SoleAddressIn(form->igiGrid.cell(PlayerColumn::Address, 1))->text();
    // With no time limit, the lift seen below comes from the button.
    boxes.bans.push_back(BanRequest{.reason = "", .limit = reg::BanLimit::Permanent});
    select(form->igiGrid, 1);
    form->banItemClicked();
    ASSERT_EQ(serverBans().size(), 1u);

    form->showPlayerRegister(Text());
    RegisterWindow* window = form->registerWindow();
    ASSERT_NE(window, nullptr);
    window->showTab(RegisterWindow::Bans);
    ASSERT_EQ(window->banList->rowCount(), 1);
    window->banList->selectRow(0);
    // Queued before the click, since the question is asked while click() runs. Here true is the
    // yes.
    dialogs.answers = {true};
    window->unbanButton->click();
    const std::vector<Text> asked = dialogs.texts(ScriptedDialogs::Kind::Question);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(nick), Text::npos) << asked[0];
    EXPECT_NE(asked[0].find(address), Text::npos) << asked[0];
    EXPECT_TRUE(serverBans().empty());
    int rows = 0;
    // The address could stand in one row from the server's list and another from the register,
    // which would count 2. A cell without an item gives null, hence the check before its text is
    // read.
    for (int row = 0; row < window->banList->rowCount(); ++row) {
        const QTableWidgetItem* item = window->banList->item(row, 1);
        rows += item != nullptr && ui::FromQt(item->text()) == address ? 1 : 0;
    }
    EXPECT_EQ(rows, 1);
}

TEST_F(ModerationAgainstStandin, NothingGoesOutWhenThePlayersNumberMovedToSomeoneElse) {
    logInAndSeeAddresses();
    const Text nick = form->igiGrid.cell(PlayerColumn::Nick, 1);
    // Read before the renumbering, because the message must name the number the player had when
    // selected.
    const Text number = form->igiGrid.cell(PlayerColumn::Id, 1);
    boxes.kicks.push_back(KickRequest{.reason = ""});
    select(form->igiGrid, 1);
    // Between the last poll and the kick, the server gives out new numbers.
    server.command("renumber");
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return server.output().contains(QStringLiteral("renumbered")); }, kPollMs));
    form->kickItemClicked();

    const std::vector<Text> memo = form->adminOutput.lines();
    // back() on an empty vector is undefined, so an empty memo ends the test here.
    ASSERT_FALSE(memo.empty());
    EXPECT_EQ(memo.back(),
              PL("Gracz ") + nick + PL(" nie ma już numeru ") + number + PL("; nic nie wysłano."));
    EXPECT_FALSE(server.output().contains(QStringLiteral("sv kick"))) << "a kick went out";
}

}  // namespace
