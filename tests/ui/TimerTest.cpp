// The timer rules, on the real timer and event loop. Periods are a few
// hundred milliseconds; assertions compare with the period, never tightly.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

#include "base/Failure.h"
#include "base/Sleep.h"
#include "channel/UdpChannel.h"
#include "support/ScriptedDialogs.h"
#include "ui/Timer.h"

namespace {

// Runs the event loop until the timer ticked or the limit passed; the time
// until the tick in milliseconds, or -1.
qint64 MillisecondsUntilTick(int& ticks, int limitMs = 3000) {
    // Ticks from before the call don't count; the loop waits for the counter to move on from this
    // value.
    const int before = ticks;
    QElapsedTimer clock;
    clock.start();
    while (ticks == before && clock.elapsed() < limitMs) {
        // Ticks are delivered in here, on this thread. The 5 ms cap bounds a pass, so the limit is
        // checked often even when events keep coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return ticks == before ? -1 : clock.elapsed();
}

// The handler captures `this`, so an object must stay where it was built: a copy's timer would
// still count into the original.
struct CountingTimer {
    explicit CountingTimer(unsigned interval, bool enabled = true)
        : timer(nullptr, "T", interval, enabled) {
        timer.setOnTimer([this] { ++ticks; });
    }
    ui::Timer timer;
    int ticks = 0;
};

}  // namespace

TEST(TimerRules, DifferentIntervalRestartsThePeriod) {
    CountingTimer c(400);
    QTest::qWait(250);
    c.timer.setInterval(600);
    // 250 of the 400 ms have gone. Had the old period run on, the tick would come after about 150
    // ms, or after 350 if just the length changed. The 20 ms below 600 allow for timer rounding.
    EXPECT_GE(MillisecondsUntilTick(c.ticks), 580);
}

TEST(TimerRules, SameIntervalOrEnablingAgainChangesNothing) {
    CountingTimer c(600);
    QTest::qWait(350);
    c.timer.setInterval(600);
    c.timer.setEnabled(true);
    const qint64 waited = MillisecondsUntilTick(c.ticks);
    // Checked first because -1, meaning no tick, would pass the upper limit below. About 250 ms of
    // the period are left; a restart would take 600, and 500 lies between the two.
    EXPECT_GE(waited, 0);
    EXPECT_LT(waited, 500) << "the running period must go on, not start again";
}

TEST(TimerRules, EnablingAStoppedTimerStartsAFreshPeriod) {
    CountingTimer c(400);
    QTest::qWait(250);
    c.timer.setEnabled(false);
    // 250 and 300 ms together exceed the 400 ms period, so a timer that was still counting would
    // have ticked by now. Resuming the old period would take about 150 ms, not 380.
    QTest::qWait(300);
    EXPECT_EQ(c.ticks, 0);
    c.timer.setEnabled(true);
    EXPECT_GE(MillisecondsUntilTick(c.ticks), 380);
}

TEST(TimerRules, IntervalZeroNeverFires) {
    CountingTimer c(0);
    QTest::qWait(150);
    EXPECT_EQ(c.ticks, 0);
    // Enabled and counting are separate states: interval 0 leaves the timer enabled but idle, and
    // a new interval alone sets it going. A plain QTimer at 0 would fire on each pass of the loop.
    EXPECT_FALSE(c.timer.isCounting());
    EXPECT_TRUE(c.timer.enabled());
    c.timer.setInterval(20);
    EXPECT_GE(MillisecondsUntilTick(c.ticks), 0);
}

TEST(TimerRules, TicksMissedWhileBusyArriveOnceWhenFree) {
    CountingTimer c(20);
    // Blocks the event loop for 15 periods of 20 ms; the single pass afterwards delivers one tick,
    // not 15.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QCoreApplication::processEvents();
    EXPECT_EQ(c.ticks, 1);
}

TEST(TimerRules, FailingHandlerIsReportedAndTheTimerKeepsRunning) {
    ScriptedDialogs dialogs;
    ui::SetApplicationTitle("Zorbalin");
    ui::Timer timer(nullptr, "T", 30, true);
    int calls = 0;
    timer.setOnTimer([&] {
        ++calls;
        throw Failure("Disk full");
    });
    // A second call is needed to show that the first exception did not stop the timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls >= 2; }, 3000));
    ASSERT_GE(dialogs.errors().size(), 2u);
    EXPECT_EQ(dialogs.errors()[0], "Disk full.");
    EXPECT_EQ(dialogs.shown[0].caption, "Zorbalin");
    EXPECT_TRUE(timer.enabled());
}

TEST(TimerNesting, TicksRunInsideAModalBoxButNeverReenterTheHandlerThatOpenedIt) {
    ScriptedDialogs dialogs;
    CountingTimer other(20);
    ui::Timer opener(nullptr, "Opener", 20, true);
    int entries = 0;
    int depth = 0;
    int deepest = 0;
    int otherTicksInsideBox = 0;
    // Runs while the scripted box counts as open. In 300 ms the opener comes due many times as
    // well; letting it in would raise `deepest` to 2.
    dialogs.whileOpen = [&] {
        const int before = other.ticks;
        QTest::qWait(300);  // the box's nested event loop
        otherTicksInsideBox = other.ticks - before;
    };
    opener.setOnTimer([&] {
        ++entries;
        deepest = std::max(deepest, ++depth);
        // Only the first entry opens a box; otherwise later ticks would keep opening more.
        if (entries == 1) {
            ui::ShowMessage("box");
        }
        --depth;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return entries >= 1 && depth == 0; }, 3000));
    EXPECT_GT(otherTicksInsideBox, 3);
    EXPECT_EQ(deepest, 1);
}

TEST(TimerNesting, RealMessageBoxDeliversTicks) {
    CountingTimer c(20);
    // Stays -1 if the callback below never runs, which fails the final check.
    int ticksInsideBox = -1;
    QTimer::singleShot(400, [&] {
        ticksInsideBox = c.ticks;
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
        }
    });
    ui::QtDialogs().message("modal");
    EXPECT_GT(ticksInsideBox, 3);
}

TEST(TimerNesting, NoTickDuringSleepOrChannelWait) {
    bool waiting = false;
    int ticksWhileWaiting = 0;
    int ticks = 0;
    ui::Timer timer(nullptr, "T", 10, true);
    timer.setOnTimer([&] {
        ++ticks;
        if (waiting) {
            ++ticksWhileWaiting;
        }
    });

    waiting = true;
    BlockingSleep(200);
    UdpChannel channel(std::chrono::milliseconds(200));
    channel.setHost("127.0.0.1");
    channel.setPort(9);
    EXPECT_EQ(channel.receive(), "");
    // Cleared before events are processed, so that the one late tick counts in `ticks` but not as
    // a tick during the wait. The two waits cover many 10 ms periods.
    waiting = false;

    QCoreApplication::processEvents();
    EXPECT_EQ(ticksWhileWaiting, 0);
    EXPECT_EQ(ticks, 1) << "the missed ticks arrive as one afterwards";
}
