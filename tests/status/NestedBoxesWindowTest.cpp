// The poll with the real timers and the real message boxes: what runs nested
// inside a box that the tick opens, a tick nested inside another handler's
// box, and the tick's three-second period.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <memory>

#include "support/PollFixture.h"
#include "ui/QtText.h"

namespace {

class RealBoxes : public PollFixture {
protected:
    RealBoxes() {
        ui::Dialogs::install(nullptr);
        ui::SetApplicationTitle("Zorbalin");
    }

    // Closes whichever box is on top every 300 ms; `probe` runs just before.
    void closeBoxesEvery300ms(std::function<void(const Text& text)> probe) {
        m_closer = std::make_unique<QTimer>();
        m_closer->setInterval(300);
        QObject::connect(m_closer.get(), &QTimer::timeout, m_closer.get(), [probe] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                probe(ui::FromQt(box->text()));
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_closer->start();
    }

    int linesOf(const ui::Memo& memo, const Text& line) const {
        int count = 0;
        for (const Text& l : memo.lines()) {
            count += l == line ? 1 : 0;
        }
        return count;
    }

private:
    std::unique_ptr<QTimer> m_closer;
};

using PollTiming = PollFixture;

}  // namespace

// While the tick waits in its send-failure box, the repeated commands and the
// welcome cycle go on; the paused poll itself does not tick again.
TEST_F(RealBoxes, OtherTimersTickInsideTheSendFailureBox) {
    form->repeatList.setText("sv list\n");
    form->repeatTimer.setInterval(40);
    form->repeatTimer.setEnabled(true);
    int welcomeTicks = 0;
    form->welcomeTimer.setOnTimer([this, &welcomeTicks] {
        ++welcomeTicks;
        form->welcomeTick();
    });
    form->welcomeTimer.setInterval(40);
    form->welcomeTimer.setEnabled(true);
    form->targetPort.setText("abc");

    std::vector<Text> boxes;
    int repeatsWhileOpen = 0;
    int welcomesWhileOpen = 0;
    closeBoxesEvery300ms([&](const Text& text) {
        boxes.push_back(text);
        repeatsWhileOpen = linesOf(form->adminOutput, "niezalogowany");
        welcomesWhileOpen = welcomeTicks;
    });
    form->pollTick();

    EXPECT_EQ(boxes, std::vector<Text>{kConnectionError});
    EXPECT_GE(repeatsWhileOpen, 2);
    EXPECT_GE(welcomesWhileOpen, 2);
    EXPECT_FALSE(form->pollTimer.enabled());
    EXPECT_EQ(form->pauseButton.caption(), "Start");
    EXPECT_TRUE(channel->sent().empty());
    EXPECT_EQ(channel->receiveCount(), 1u) << "one receive, after the box, and no nested poll";
}

// A tick that falls due while the help box is open runs inside it, to its end
// (its own box and its receive included), before the help box closes.
TEST_F(RealBoxes, PollTickRunsToItsEndInsideTheHelpBox) {
    struct Case {
        const char* what;
        Text port;
        std::size_t boxes;
    };
    for (const Case& c : {Case{"answered", "26001", 1}, Case{"send fails", "abc", 2}}) {
        reopen();
        form->targetPort.setText(c.port);
        channel->queueReceive(StatusReplyBuilder().addPlayers(2).build());
        form->pollTimer.setInterval(30);
        std::vector<Text> boxes;
        std::size_t receivesAtHelpClose = 0;
        int linesAtHelpClose = 0;
        closeBoxesEvery300ms([&](const Text& text) {
            boxes.push_back(text);
            receivesAtHelpClose = channel->receiveCount();
            linesAtHelpClose = form->serverInfo.lineCount();
        });
        form->helpClicked();

        ASSERT_EQ(boxes.size(), c.boxes) << c.what;
        if (c.boxes == 2) {
            EXPECT_EQ(boxes[0], kConnectionError);
        }
        EXPECT_EQ(boxes.back().rfind(PL("Program wyświetla"), 0), 0u) << c.what;
        EXPECT_EQ(receivesAtHelpClose, 1u) << c.what;
        EXPECT_EQ(linesAtHelpClose, 11) << c.what;
        EXPECT_EQ(form->igiGrid.cell(1, 1), "Gracz0") << c.what;
        EXPECT_EQ(form->pollTimer.interval(), 3000u) << c.what;
    }
}

// The tick sets 3000 ms every time: the first tick changes the interval and
// starts the period anew; later ticks find it set and let it run on.
TEST_F(PollTiming, SettingTheSameIntervalLetsThePeriodRunOn) {
    QElapsedTimer clock;
    clock.start();
    tick();
    while (clock.elapsed() < 1200) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(channel->sent().size(), 1u) << "the 10 ms period was replaced by one of 3000 ms";
    tick();  // at 1.2 s: same interval
    ASSERT_EQ(channel->sent().size(), 2u);
    while (channel->sent().size() < 3 && clock.elapsed() < 6000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(channel->sent().size(), 3u);
    // Due 3000 ms after the first tick; a restart at 1.2 s would make it 4200.
    EXPECT_GT(clock.elapsed(), 2800);
    EXPECT_LT(clock.elapsed(), 3700);
}
