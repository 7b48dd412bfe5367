// The tray against a window of the test's own: all it uses of the window is
// WatchedWindow and its session, and the clock is the test's, so nothing
// waits.
#include <gtest/gtest.h>

#include <QAction>
#include <QMetaMethod>
#include <QSystemTrayIcon>

#include "app/ServerSession.h"
#include "app/TrayWatcher.h"
#include "app/WatchedWindow.h"
#include "ui/QtText.h"

namespace {

// The window's session, telling whether anybody follows it.
class FollowedSession : public ServerSession {
public:
    using ServerSession::ServerSession;
    bool followed(const QMetaMethod& signal) const { return isSignalConnected(signal); }
};

// Pauses and resumes as the window's button does, telling the session.
class FakeWindow : public WatchedWindow {
public:
    explicit FakeWindow(std::function<WatchClock::time_point()> clock)
        : watched(std::move(clock)) {}
    ServerSession& session() override { return watched; }
    Text pauseCaption() const override { return paused ? "Start" : "Pauza"; }
    void pauseOrResume() override {
        paused = !paused;
        watcher({.result = PollResult::NotPolled, .paused = paused});
    }
    void bringToFront() override { ++broughtToFront; }
    void openPlayerRegister() override { ++registerOpened; }

    // One outcome for the session, as the window reports it.
    void watcher(const PollOutcome& outcome) {
        watched.take(outcome, {.host = "127.0.0.1", .port = 26001, .name = "Stand-in"});
    }

    FollowedSession watched;
    bool paused = false;
    int broughtToFront = 0;
    int registerOpened = 0;
};

class TrayOnAFakeWindow : public testing::Test {
protected:
    WatchClock::time_point now = WatchClock::time_point{} + std::chrono::hours(1);
    FakeWindow window{[this] { return now; }};
    std::unique_ptr<TrayWatcher> tray =
        std::make_unique<TrayWatcher>(window, [this] { return now; });

    Text tooltip() { return ui::FromQt(tray->icon().toolTip()); }
};

TEST_F(TrayOnAFakeWindow, WatchesOnlyThroughTheNarrowView) {
    EXPECT_EQ(tray->shown(), WatchShown::Waiting);

    // A poll answered, and the tooltip's age running on the test's clock.
    ServerStatus status;
    status.reportedName = "IGI 2 Polska";
    status.mapName = "Timberland";
    status.playerCount = 3;
    status.maxPlayers = 24;
    window.watcher({.result = PollResult::Answer, .status = status});
    EXPECT_EQ(tray->shown(), WatchShown::Answering);
    now += std::chrono::seconds(125);
    window.watcher({.result = PollResult::NoAnswer});
    EXPECT_EQ(tooltip(), PL("Zorbalin: Stand-in\nIGI 2 Polska\nMapa: Timberland\nGracze: "
                            "3/24\nSerwer nie odpowiada\nOstatnia odpowiedź: 2 min temu"));

    // The menu's pause is the window's, captioned as the window has it.
    EXPECT_EQ(tray->pauseAction()->text(), QStringLiteral("Pauza"));
    tray->pauseAction()->trigger();
    EXPECT_TRUE(window.paused);
    EXPECT_EQ(tray->pauseAction()->text(), QStringLiteral("Start"));
    EXPECT_EQ(tray->shown(), WatchShown::Paused);

    Q_EMIT tray->icon().activated(QSystemTrayIcon::Trigger);
    tray->showWindowAction()->trigger();
    EXPECT_EQ(window.broughtToFront, 2);

    // The register's window is the window's to open.
    tray->registerAction()->trigger();
    EXPECT_EQ(window.registerOpened, 1);
    EXPECT_TRUE(
        window.watched.followed(QMetaMethod::fromSignal(&ServerSession::needsAdministrator)))
        << "nobody hears what needs the administrator";

    tray.reset();
    EXPECT_FALSE(window.watched.followed(QMetaMethod::fromSignal(&ServerSession::polled)))
        << "a gone tray is still told";
    EXPECT_FALSE(
        window.watched.followed(QMetaMethod::fromSignal(&ServerSession::needsAdministrator)))
        << "a gone tray is still told";
}

}  // namespace
