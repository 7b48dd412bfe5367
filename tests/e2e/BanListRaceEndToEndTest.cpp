// The ban list changed under the window's unban, with the real window, the
// real UDP channel and a real register file against the stand-in run
// in-process: the test changes the stand-in's list between two of the
// window's datagrams, as another administrator's "sv unban 1" arriving just
// before ours would. IGI 2 unbans by position, so ours then lifts the ban
// below the one it meant: the window says whose, and bans him again once the
// address lookup sees him.
#include <gmock/gmock.h>

#include <QObject>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ProgramState.h"
#include "app/ServerSession.h"
#include "base/IntegerText.h"
#include "channel/UdpChannel.h"
#include "register/PlayerRegister.h"
#include "register/ui/RegisterWindow.h"
#include "standin/GameState.h"
#include "standin/StandinServer.h"
#include "support/ScriptedDialogs.h"
#include "support/WorkingFolder.h"
#include "ui/QtText.h"

namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr int kInfoLines = 11;

struct Banned {
    const char* nick;
    const char* address;
    reg::BanLimit limit;
};
// The server's ban list, in its order: Ygor's ban and Xawery's are for good,
// Ala's for an hour.
const Banned kYgor{"Ygor", "198.51.100.10", reg::BanLimit::Permanent};
const Banned kAla{"Ala", "198.51.100.20", reg::BanLimit::Hour};
const Banned kXawery{"Xawery", "198.51.100.30", reg::BanLimit::Permanent};

// The three bans on the stand-in and in the register, the window logged in
// and a poll done. The test drives every tick itself: the timers would
// otherwise poll or lift between its steps.
class BanListAgainstStandin : public testing::Test {
protected:
    BanListAgainstStandin() {
        server.start();
        WorkingFolder::write(
            "config.cfg",
            ("Stand-in\r\n127.0.0.1\r\n" + IntToText(server.port()) + "\r\n").bytes());
        for (const Banned& banned : {kYgor, kAla, kXawery}) {
            const int number = server.withGame([&](standin::GameState& game) {
                const int id = game.addPlayer(banned.nick, -1, Text(banned.address) + ":26001");
                return game.banPlayer(id) ? id : -1;
            });
            EXPECT_GE(number, 0) << banned.nick;
            playerRegister.addBan(where(), {.at = now,
                                            .address = banned.address,
                                            .nick = banned.nick,
                                            .playerNumber = number,
                                            .reason = "",
                                            .who = "admin",
                                            .limit = banned.limit});
        }
        form = std::make_unique<MainWindow>(state, std::make_unique<UdpChannel>());
        form->setPlayerRegister(&playerRegister);
        form->setWallClock([this] { return now; });
        form->windowCreated();
        form->pollTimer.setEnabled(false);
        form->banExpiryTimer.setEnabled(false);
        QObject::connect(&form->session(), &ServerSession::needsAdministrator, form.get(),
                         [this](const Text& message) { notices.push_back(message); });
        form->show();
    }
    ~BanListAgainstStandin() override {
        EXPECT_TRUE(dialogs.messages().empty()) << dialogs.messages().front();
        EXPECT_TRUE(dialogs.errors().empty()) << dialogs.errors().front();
        form.reset();
    }

    reg::RegisterServer where() const {
        return {.host = "127.0.0.1", .port = server.port(), .name = "Stand-in"};
    }

    // Logged in (no ban is due yet), and a poll later the addresses shown.
    void logInAndPoll() {
        form->password.setText("secret");
        form->loginClicked();
        ASSERT_TRUE(state.loggedIn);
        form->pollTick();
        ASSERT_EQ(form->serverInfo.lineCount(), kInfoLines);
        ASSERT_EQ(serverBans(), (std::vector<Text>{kYgor.address, kAla.address, kXawery.address}));
    }

    // Another administrator's "sv unban 1" lands right before the window's
    // first unban, whatever number that names.
    void anotherUnbanBeforeOurs() {
        server.setBeforeAnswer([this](const Text& datagram, standin::GameState& game) {
            if (datagram.starts_with("/sv unban") && unbansSeen.fetch_add(1) == 0) {
                game.unban(1);
            }
        });
    }

    std::vector<Text> serverBans() {
        return server.withGame([](standin::GameState& game) { return game.bans(); });
    }
    std::vector<reg::BanRecord> recordedBans(const char* address) {
        std::vector<reg::BanRecord> bans = playerRegister.bans(where());
        std::erase_if(bans, [&](const reg::BanRecord& ban) { return ban.address != address; });
        return bans;
    }
    // What the server received after its record was last cleared.
    std::vector<Text> received() {
        std::vector<Text> datagrams;
        for (const standin::ReceivedDatagram& datagram : server.received()) {
            datagrams.push_back(datagram.bytes);
        }
        return datagrams;
    }

    // The ban tab read afresh, as opening it reads it.
    RegisterWindow& banTab() {
        form->showPlayerRegister(Text());
        RegisterWindow* window = form->registerWindow();
        EXPECT_NE(window, nullptr);
        window->showTab(RegisterWindow::Bans);
        return *window;
    }
    // Each row as it shows: "number|address|nick|state".
    static std::vector<std::string> rowsOf(const RegisterWindow& window) {
        std::vector<std::string> rows;
        const QTableWidget& list = *window.banList;
        for (int row = 0; row < list.rowCount(); ++row) {
            QString shown;
            for (int column : {0, 1, 2, 7}) {
                const QTableWidgetItem* item = list.item(row, column);
                shown += (column == 0 ? QString() : QStringLiteral("|")) +
                         (item != nullptr ? item->text() : QString());
            }
            rows.push_back(shown.toStdString());
        }
        return rows;
    }
    // Odbanuj on the row of this address, answered Yes.
    void unbanOnTheTab(RegisterWindow& window, const char* address) {
        const QTableWidget& list = *window.banList;
        for (int row = 0; row < list.rowCount(); ++row) {
            const QTableWidgetItem* item = list.item(row, 1);
            if (item != nullptr && ui::FromQt(item->text()) == address) {
                window.banList->selectRow(row);
                break;
            }
        }
        ASSERT_TRUE(window.unbanButton->isEnabled()) << "no listed row of " << address;
        dialogs.answers = {true};
        window.unbanButton->click();
    }

    WorkingFolder folder;
    ScriptedDialogs dialogs;
    std::atomic<int> unbansSeen{0};  // by the stand-in, since the other unban was set up
    standin::StandinServer server;
    ProgramState state;
    reg::PlayerRegister playerRegister{std::filesystem::path(folder.path()) / "register.sqlite"};
    reg::WallTime now = reg::WallClock::now();
    std::unique_ptr<MainWindow> form;
    std::vector<Text> notices;  // what the tray is told
};

// Ala's unban, by the ban timer once her hour is up or by the administrator
// on the tab: either way the window chose number 2 from a listing that was
// steady, and another unban got in first.
enum class UnbanBy { Timer, Tab };
struct RaceCase {
    const char* name;
    UnbanBy by;
    Text alaSays;  // what the memo says of Ala's ban
    bool alaNoticed;
    reg::BanState alaState;
};

void PrintTo(const RaceCase& c, std::ostream* out) {
    *out << c.name;
}

class UnbanRace : public BanListAgainstStandin, public testing::WithParamInterface<RaceCase> {};

TEST_P(UnbanRace, SaysWhoseBanWentAndBansHimAgainWhenSeen) {
    const RaceCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(logInAndPoll());
    anotherUnbanBeforeOurs();
    now += 61min;
    if (c.by == UnbanBy::Timer) {
        form->banExpiryTick();
    } else {
        ASSERT_NO_FATAL_FAILURE(unbanOnTheTab(banTab(), kAla.address));
    }

    // Ygor's entry went first, so "sv unban 2" hit Xawery's; Ala is still
    // banned.
    EXPECT_EQ(unbansSeen.load(), 1);
    EXPECT_EQ(serverBans(), std::vector<Text>{kAla.address});
    const Text told =
        PL("sv unban 2 zdjął ban Xawery (198.51.100.30), nie Ala (198.51.100.20): lista banów "
           "zmieniła się w międzyczasie. Zostanie zbanowany ponownie, gdy jego adres wróci na "
           "serwer.");
    const std::vector<Text> memo = form->adminOutput.lines();
    EXPECT_THAT(memo, Contains(told));
    EXPECT_THAT(memo, Contains(c.alaSays));
    std::vector<Text> noticed = {told};
    if (c.alaNoticed) {
        noticed.push_back(c.alaSays);
    }
    EXPECT_EQ(notices, noticed);
    std::vector<reg::BanRecord> xawery = recordedBans(kXawery.address);
    ASSERT_EQ(xawery.size(), 1u);
    EXPECT_EQ(xawery[0].state, reg::BanState::NeedsAttention);
    EXPECT_EQ(xawery[0].liftedHow, reg::kBanAgain);
    const std::vector<reg::BanRecord> ala = recordedBans(kAla.address);
    ASSERT_EQ(ala.size(), 1u);
    EXPECT_EQ(ala[0].state, c.alaState);

    // Xawery comes back; the next address lookup finds him, his number is
    // checked against a fresh status, and he is banned again.
    const int id = server.withGame([](standin::GameState& game) {
        return game.addPlayer("Xawery", -1, Text(kXawery.address) + ":26001");
    });
    ASSERT_GE(id, 0) << "his address is still banned";
    server.clearReceived();
    form->pollTick();
    const std::vector<Text> sent = received();
    const auto ban = std::find(sent.begin(), sent.end(), "/sv ban " + IntToText(id));
    ASSERT_NE(ban, sent.end()) << "he was not banned again";
    ASSERT_NE(ban, sent.begin());
    EXPECT_EQ(*(ban - 1), "\\status\\") << "no number check right before the ban";
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const Text& datagram) { return datagram.starts_with("/sv ban"); }),
              1);
    EXPECT_EQ(serverBans(), (std::vector<Text>{kAla.address, kXawery.address}));

    // The register: the old ban lifted as banned again, a new one for good.
    xawery = recordedBans(kXawery.address);
    ASSERT_EQ(xawery.size(), 2u);
    const auto old = std::find_if(xawery.begin(), xawery.end(), [](const reg::BanRecord& b) {
        return b.state == reg::BanState::Lifted;
    });
    ASSERT_NE(old, xawery.end());
    EXPECT_EQ(old->liftedHow, reg::kBannedAgain);
    const reg::BanRecord& fresh = xawery[old == xawery.begin() ? 1 : 0];
    EXPECT_EQ(fresh.state, reg::BanState::Active);
    EXPECT_EQ(fresh.nick, "Xawery");
    EXPECT_FALSE(fresh.until.has_value()) << "banned again for less than good";
    const std::vector<std::string> rows = rowsOf(banTab());
    EXPECT_THAT(rows, Contains("2|198.51.100.30|Xawery|aktywny"));
    EXPECT_THAT(rows, Contains(AllOf(StartsWith("|198.51.100.30|Xawery|zdjęty"),
                                     HasSubstr("(zbanowany ponownie)"))));
}

INSTANTIATE_TEST_SUITE_P(
    ByTimerOrTab, UnbanRace,
    testing::Values(
        RaceCase{.name = "TheTimerOnceHerHourIsUp",
                 .by = UnbanBy::Timer,
                 .alaSays = PL("Ban gracza Ala (198.51.100.20) wygasł, ale go nie zdjęto: sv unban "
                               "2 zdjął cudzy ban, a adres nadal jest na liście banów."),
                 .alaNoticed = true,
                 .alaState = reg::BanState::NeedsAttention},
        // The administrator is at the window: the memo tells him, the tray
        // need not.
        RaceCase{.name = "TheTabsUnban",
                 .by = UnbanBy::Tab,
                 .alaSays = PL("Po sv unban 2 adres 198.51.100.20 nadal jest na liście banów."),
                 .alaNoticed = false,
                 .alaState = reg::BanState::Active}),
    [](const testing::TestParamInfo<RaceCase>& tested) { return std::string(tested.param.name); });

// After "Odbanuj" the tab shows the listing as read after the unban, with
// the entries below renumbered, and the lifted ban once, as the register's;
// "Odśwież" shows the same.
TEST_F(BanListAgainstStandin, TheTabShowsAnUnbanOnceUntilRefreshed) {
    ASSERT_NO_FATAL_FAILURE(logInAndPoll());
    RegisterWindow& window = banTab();
    ASSERT_NO_FATAL_FAILURE(unbanOnTheTab(window, kAla.address));
    ASSERT_EQ(dialogs.texts(ScriptedDialogs::Kind::Question).size(), 1u);
    EXPECT_EQ(form->adminOutput.lines().back(), PL("Adres 198.51.100.20 zdjęty z listy banów."));
    EXPECT_EQ(serverBans(), (std::vector<Text>{kYgor.address, kXawery.address}));

    const auto expectShown = [&](const char* when) {
        const std::vector<std::string> rows = rowsOf(window);
        ASSERT_EQ(rows.size(), 3u) << when;
        EXPECT_THAT(std::vector<std::string>(rows.begin(), rows.begin() + 2),
                    ElementsAre("1|198.51.100.10|Ygor|aktywny", "2|198.51.100.30|Xawery|aktywny"))
            << when;
        EXPECT_THAT(rows[2],
                    AllOf(StartsWith("|198.51.100.20|Ala|zdjęty"), HasSubstr("(zdjęty ręcznie)")))
            << when;
    };
    expectShown("after Odbanuj");
    window.refreshBansButton->click();
    expectShown("after Odśwież");
    EXPECT_TRUE(notices.empty());
}

}  // namespace
