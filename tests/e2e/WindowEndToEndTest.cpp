// The real window, the real UDP channel and the stand-in server on 127.0.0.1:
// what the user sees of a watched server, and what the server receives when
// the user administers it.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ProgramState.h"
#include "base/IntegerText.h"
#include "channel/UdpChannel.h"
#include "standin/GameState.h"
#include "standin/StandinServer.h"
#include "support/ScriptedDialogs.h"
#include "support/WorkingFolder.h"

namespace {

using namespace std::chrono_literals;
using standin::SimulatedPlayer;

// Bounds of the waits on the event loop and on the stand-in's record. They
// only cut a failing test short; a passing one goes on as soon as it can.
constexpr int kFirstPollMs = 5000;
constexpr auto kArrives = 3000ms;

constexpr int kInfoLines = 11;

QString Shown(const Text& text) {
    return QString::fromStdString(cp1250::ToUtf8(text));
}

// What a grid cell shows on the screen (grid row 0 is the header).
QString ShownCell(const ui::StringGrid& grid, int col, int row) {
    const QAbstractItemModel* model = grid.view()->model();
    return model->data(model->index(row - 1, col)).toString();
}

Text TwoDigits(std::int64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value));
    return buffer;
}

bool IsAnnouncement(const standin::ReceivedDatagram& d) {
    return d.bytes.rfind("/lo announce", 0) == 0;
}

// The window as the program builds it, with a real UdpChannel, in a working
// folder whose config.cfg names the stand-in. The boxes are scripted: none is
// expected, and a real one would wait for a click.
class WindowAgainstStandin : public testing::Test {
protected:
    WindowAgainstStandin() {
        server.start();
        WorkingFolder::write(
            "config.cfg",
            ("Stand-in\r\n127.0.0.1\r\n" + IntToText(server.port()) + "\r\n").bytes());
        form = std::make_unique<MainWindow>(state, std::make_unique<UdpChannel>());
        form->windowCreated();
        form->show();
    }
    ~WindowAgainstStandin() override {
        EXPECT_TRUE(dialogs.shown.empty()) << "unexpected box: " << dialogs.shown.front().text;
        form.reset();
    }

    // Runs the event loop until pollTimer's first tick has shown the status.
    bool firstPollShown() {
        return QTest::qWaitFor([this] { return form->serverInfo.lineCount() == kInfoLines; },
                               kFirstPollMs);
    }

    std::vector<SimulatedPlayer> players() {
        return server.withGame([](standin::GameState& g) { return g.players(); });
    }

    // The eleven information lines the stand-in's present state gives.
    std::vector<Text> infoLines() {
        return server.withGame([this](standin::GameState& g) {
            const standin::GameSettings& s = g.settings();
            const std::int64_t left = std::int64_t{s.timeLimitMinutes} * 60 - g.secondsOnMap();
            return std::vector<Text>{
                "Info o serwerze:",
                "",
                "Nazwa: " + s.hostName,
                "Port: " + IntToText(server.port()),
                "Nazwa mapy: " + s.mapName,
                "Typ gry: " + s.gameType,
                "Liczba graczy: " + IntToText(g.players().size()) + "/" + IntToText(s.maxPlayers),
                "Czas na mapie: " + TwoDigits(left / 60) + ":" + TwoDigits(left % 60),
                PL("Auto równoważenie drużyn: ") + (s.autoBalance ? "TAK" : "NIE"),
                "Serwer dedykowany: TAK",
                PL("Chroniony hasłem: ") + (s.passwordProtected ? "TAK" : "NIE"),
            };
        });
    }

    // Columns 0 to 5 of both grids hold the stand-in's players, each team in
    // the server's order, and nothing below them; the screen shows the same
    // letters as the server's Windows-1250 bytes.
    void expectGridsShow(const std::vector<SimulatedPlayer>& listed) {
        int rows[2] = {1, 1};
        for (const SimulatedPlayer& p : listed) {
            const bool igi = p.team == standin::kTeamIgi;
            ui::StringGrid& grid = igi ? form->igiGrid : form->conspGrid;
            const int row = rows[igi ? 0 : 1]++;
            const std::vector<Text> expected = {IntToText(p.id),    p.nick,
                                                IntToText(p.frags), IntToText(p.deaths),
                                                IntToText(p.ping),  igi ? "IGI" : "Consp"};
            for (int col = 0; col < 6; ++col) {
                EXPECT_EQ(grid.cell(col, row), expected[static_cast<std::size_t>(col)])
                    << (igi ? "t" : "t2") << " row " << row << " col " << col;
            }
            EXPECT_EQ(ShownCell(grid, 1, row), Shown(p.nick));
        }
        for (int g = 0; g < 2; ++g) {
            ui::StringGrid& grid = g == 0 ? form->igiGrid : form->conspGrid;
            for (int row = rows[g]; row < grid.rowCount(); ++row) {
                for (int col = 0; col < 6; ++col) {
                    EXPECT_EQ(grid.cell(col, row), "") << "row " << row << " col " << col;
                }
            }
        }
    }

    // Column 6 of every player row holds what "/sv finger" reported for the
    // id in column 0: the id and the address, as the server wrote them.
    void expectAddressesShown(const std::vector<SimulatedPlayer>& listed) {
        std::map<Text, Text> byId;
        for (const SimulatedPlayer& p : listed) {
            byId[IntToText(p.id)] = " " + IntToText(p.id) + " " + p.address;
        }
        std::size_t filled = 0;
        for (ui::StringGrid* grid : {&form->igiGrid, &form->conspGrid}) {
            for (int row = 1; row < grid->rowCount(); ++row) {
                const Text& id = grid->cell(0, row);
                if (id.empty()) {
                    continue;
                }
                ASSERT_TRUE(byId.count(id)) << "unlisted id " << id;
                EXPECT_EQ(grid->cell(6, row), byId[id]) << "id " << id;
                ++filled;
            }
        }
        EXPECT_EQ(filled, listed.size());
    }

    std::vector<Text> announcementsReceived() {
        std::vector<Text> texts;
        for (const standin::ReceivedDatagram& d : server.received()) {
            if (IsAnnouncement(d)) {
                texts.push_back(d.bytes);
            }
        }
        return texts;
    }

    WorkingFolder folder;
    ScriptedDialogs dialogs;
    standin::StandinServer server;
    ProgramState state;
    std::unique_ptr<MainWindow> form;
};

using EndToEnd = WindowAgainstStandin;

TEST_F(EndToEnd, StatusOfTheServerThenSilenceThenACrash) {
    ASSERT_TRUE(firstPollShown()) << "the information box holds " << form->serverInfo.lineCount()
                                  << " lines";

    // The first tick went out on its own, to the server config.cfg names.
    const std::vector<standin::ReceivedDatagram> first = server.received();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front().bytes, "\\status\\");
    EXPECT_EQ(first.front().sender.rfind("127.0.0.1:", 0), 0u);

    const std::vector<Text> info = infoLines();
    EXPECT_EQ(form->serverInfo.lines(), info);
    EXPECT_TRUE(form->serverInfo.edit()->toPlainText().contains(
        QString::fromUtf8("Nazwa: Zorbalin stand-in – Łódź")));
    const std::vector<SimulatedPlayer> listed = players();
    expectGridsShow(listed);
    EXPECT_EQ(form->igiRoundsWon.caption(), "IGI - liczba wygranych rund: 3");
    EXPECT_EQ(form->conspRoundsWon.caption(), "Consp - liczba wygranych rund: 2");
    EXPECT_EQ(form->pauseButton.caption(), "Pauza");
    EXPECT_EQ(form->pollTimer.interval(), 3000u);

    // A silent server: the query goes out, nothing comes back, and the display
    // stays as it was although the game has changed meanwhile.
    server.withGame([](standin::GameState& g) {
        g.settings().hostName = PL("Cisza nad Wisłą");
        g.addPlayer(PL("Późny"));
    });
    server.setSilent(true);
    const std::size_t before = server.receivedCount();
    form->pollTick();
    EXPECT_TRUE(server.waitForReceived(before + 1, kArrives));
    EXPECT_TRUE(server.received().back().silenced);
    EXPECT_EQ(form->serverInfo.lines(), info);
    expectGridsShow(listed);
    EXPECT_EQ(state.failureCount, 0);

    // A stopped server: its port is unreachable, and each tick notes one
    // failure below the last information block; the sixth pauses polling.
    server.stop();
    std::vector<Text> shown = info;
    for (int n = 0; n < 6; ++n) {
        form->pollTick();
        shown.push_back(PL("Wystąpił błąd połączenia! Ponawiam(") + IntToText(n) + ")");
        if (n < 5) {
            EXPECT_EQ(form->serverInfo.lines(), shown) << "tick " << n;
            EXPECT_EQ(form->pauseButton.caption(), "Pauza");
        }
    }
    shown.push_back(PL("Prawdopodobnie nastąpił crash serwera"));
    EXPECT_EQ(form->serverInfo.lines(), shown);
    EXPECT_EQ(form->pauseButton.caption(), "Start");
    EXPECT_FALSE(form->pollTimer.enabled());
    expectGridsShow(listed);

    // The server comes back; after a resume the next answer replaces it all.
    server.start();
    server.setSilent(false);
    form->pauseClicked();
    EXPECT_EQ(form->pauseButton.caption(), "Pauza");
    EXPECT_TRUE(form->pollTimer.enabled());
    form->pollTick();
    EXPECT_EQ(form->serverInfo.lines(), infoLines());
    EXPECT_EQ(form->serverInfo.line(2), PL("Nazwa: Cisza nad Wisłą"));
    expectGridsShow(players());
    EXPECT_EQ(state.failureCount, 0);
}

TEST_F(EndToEnd, LoginCommandAddressesAndOneWelcomePerNewcomer) {
    ASSERT_TRUE(firstPollShown());

    // A wrong password is refused and unlocks nothing.
    form->password.setText("sekret");
    form->loginClicked();
    EXPECT_EQ(form->adminOutput.lines(), std::vector<Text>{PL("Brak dostępu - Złe hasło.")});
    EXPECT_FALSE(state.loggedIn);
    EXPECT_FALSE(form->command.enabled());
    EXPECT_FALSE(form->sendCommandButton.enabled());

    form->password.setText("secret");
    form->loginClicked();
    EXPECT_EQ(form->adminOutput.line(1), "Zalogowany");
    EXPECT_TRUE(state.loggedIn);
    for (const ui::Control* c : std::initializer_list<const ui::Control*>{
             &form->command, &form->repeatList, &form->repeatSeconds, &form->repeatEnabled,
             &form->greetNewPlayers, &form->applyIntervalButton, &form->repeatEveryLabel,
             &form->repeatSecondsLabel, &form->sendCommandButton}) {
        EXPECT_TRUE(c->enabled()) << c->widget()->objectName().toStdString();
    }
    EXPECT_TRUE(form->welcomeTimer.enabled());
    EXPECT_EQ(server.received().back().bytes, "/secret");

    // A command answered by several datagrams: every content, in order.
    form->command.setText("sv listmaps");
    form->sendCommandClicked();
    std::vector<Text> memo2 = {PL("Brak dostępu - Złe hasło."), "Zalogowany", "Map rotation:"};
    const Text current =
        server.withGame([](standin::GameState& g) { return g.settings().mapName; });
    for (const Text& map : standin::GameState::mapRotation()) {
        memo2.push_back((map == current ? "* " : "  ") + map);
    }
    memo2.push_back(IntToText(standin::GameState::mapRotation().size()) + " maps");
    EXPECT_EQ(form->adminOutput.lines(), memo2);
    EXPECT_EQ(server.received().back().bytes, "/sv listmaps");

    // The next poll, logged in, asks for the addresses and shows them.
    form->pollTick();
    EXPECT_EQ(server.received().back().bytes, "/sv finger");
    const std::vector<SimulatedPlayer> listed = players();
    expectGridsShow(listed);
    expectAddressesShown(listed);

    // The welcome cycle. The first announce tick after the login greets
    // everyone listed; the snapshot then records them.
    form->welcomeTick();
    ASSERT_TRUE(server.waitUntil(
        [&listed](const std::vector<standin::ReceivedDatagram>& record) {
            return static_cast<std::size_t>(std::count_if(record.begin(), record.end(),
                                                          IsAnnouncement)) == listed.size();
        },
        kArrives));
    form->welcomeTick();

    // Somebody joins; the poll lists him, and the announce tick greets him
    // and nobody else.
    const Text newcomer = PL("Zażółć");
    const int id = server.withGame([&](standin::GameState& g) { return g.addPlayer(newcomer); });
    ASSERT_GE(id, 0);
    form->pollTick();
    expectGridsShow(players());
    const Text greeting = PL("/lo announce (\"Witaj Zażółć ;)\")");
    form->welcomeTick();
    ASSERT_TRUE(server.waitUntil(
        [&greeting](const std::vector<standin::ReceivedDatagram>& record) {
            return std::any_of(record.begin(), record.end(),
                               [&](const auto& d) { return d.bytes == greeting; });
        },
        kArrives));

    // Another whole cycle greets nobody: he is recorded now. The poll after
    // it is answered only after everything sent before it has arrived.
    form->welcomeTick();
    form->pollTick();
    form->welcomeTick();
    form->pollTick();
    EXPECT_EQ(server.received().back().bytes, "/sv finger");
    const std::vector<Text> greetings = announcementsReceived();
    EXPECT_EQ(std::count(greetings.begin(), greetings.end(), greeting), 1);
    EXPECT_EQ(greetings.size(), listed.size() + 1);
    expectAddressesShown(players());
}

}  // namespace
