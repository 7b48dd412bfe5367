// The tray against a window of the test's own: all it uses of the window is
// WatchedWindow, and its clock is the test's, so nothing waits.
#include <gtest/gtest.h>

#include <QAction>
#include <QSystemTrayIcon>

#include "app/TrayWatcher.h"
#include "app/WatchedWindow.h"
#include "ui/QtText.h"

namespace {

// Pauses and resumes as the window's button does, telling the watcher.
class FakeWindow : public WatchedWindow {
public:
    void watchPolls(std::function<void(const PollOutcome&)> observer) override {
        watcher = std::move(observer);
    }
    Text pauseCaption() const override { return paused ? "Start" : "Pauza"; }
    void pauseOrResume() override {
        paused = !paused;
        watcher({.result = PollResult::NotPolled, .paused = paused});
    }
    Text serverName() const override { return "Stand-in"; }
    void bringToFront() override { ++broughtToFront; }
    void openPlayerRegister() override { ++registerOpened; }
    void watchAttention(std::function<void(const Text&)> observer) override {
        attention = std::move(observer);
    }

    std::function<void(const PollOutcome&)> watcher;
    bool paused = false;
    int broughtToFront = 0;
    int registerOpened = 0;
    std::function<void(const Text&)> attention;
};

class TrayOnAFakeWindow : public testing::Test {
protected:
    FakeWindow window;
    WatchClock::time_point now = WatchClock::time_point{} + std::chrono::hours(1);
    std::unique_ptr<TrayWatcher> tray =
        std::make_unique<TrayWatcher>(window, [this] { return now; });

    Text tooltip() { return ui::FromQt(tray->icon().toolTip()); }
};

TEST_F(TrayOnAFakeWindow, WatchesOnlyThroughTheNarrowView) {
    ASSERT_TRUE(window.watcher) << "the tray does not watch the polls";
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
    EXPECT_TRUE(window.attention) << "nobody hears what needs the administrator";

    tray.reset();
    EXPECT_FALSE(window.watcher) << "a gone tray is still told";
    EXPECT_FALSE(window.attention) << "a gone tray is still told";
}

}  // namespace
