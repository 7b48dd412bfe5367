// What the poll tells a watcher away from the window (the tray): every poll,
// silence included, which the window itself does not show, and every pause,
// resume and server choice; the window shows what it always showed.
#include "app/ServerSession.h"
#include "app/WatchedMainWindow.h"
#include "channel/SocketErrors.h"
#include "channel/SocketFailure.h"
#include "support/PollFixture.h"

namespace {

using Player = StatusReplyBuilder::Player;

class PollWatcher : public PollFixture {
protected:
    void SetUp() override {
        watching = watch([this](const PollOutcome& o) { told.push_back(o); });
    }
    // A subscriber of the window's session in the watcher's place.
    QMetaObject::Connection watch(std::function<void(const PollOutcome&)> observer) {
        QObject::disconnect(watching);
        return QObject::connect(
            &form->session(), &ServerSession::polled, form.get(),
            [observer](const PollOutcome& o, const std::vector<WatchEvent>&) { observer(o); });
    }
    std::vector<PollOutcome> told;
    QMetaObject::Connection watching;
};

TEST_F(PollWatcher, TellsAnswersSilenceFailuresTheCrashAndThePause) {
    tickWith(StatusReplyBuilder()
                 .addPlayer(Player{.nick = "Ola"})
                 .addPlayer(Player{.nick = PL("Żaneta"), .team = "1"})
                 .build());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].result, PollResult::Answer);
    ASSERT_TRUE(told[0].status);
    EXPECT_EQ(told[0].status->mapName, "Timberland");
    ASSERT_EQ(told[0].players.size(), 2u);
    EXPECT_EQ(told[0].players[0].nick, "Ola");
    EXPECT_EQ(told[0].players[1].nick, PL("Żaneta"));
    EXPECT_EQ(told[0].players[1].id, state.playerTable[1].id);
    EXPECT_FALSE(told[0].paused);

    // Silence: the watcher hears of it, the window shows nothing new.
    const std::vector<Text> shown = memo();
    for (const Text& quiet : {Text(), Text("0123456789")}) {
        told.clear();
        tickWith(quiet);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].result, PollResult::NoAnswer);
        EXPECT_EQ(memo(), shown);
    }

    // Six failures: counted, and the sixth pauses and writes the crash line;
    // its one report says both.
    told.clear();
    for (int i = 0; i < 6; ++i) {
        channel->queueReceiveFailure(SocketFailure(socket_error::kConnectionReset));
        tick();
    }
    ASSERT_EQ(told.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(told[i].result, PollResult::Failure);
        EXPECT_EQ(told[i].failureCount, i + 1);
        EXPECT_FALSE(told[i].crashNoticed);
        EXPECT_FALSE(told[i].paused);
    }
    EXPECT_EQ(told[5].result, PollResult::Failure);
    EXPECT_TRUE(told[5].crashNoticed);
    EXPECT_TRUE(told[5].paused);
    EXPECT_EQ(memo().back(), kCrashNotice);

    // The user's resume and a server choice.
    told.clear();
    form->pauseClicked();
    form->serverChosen();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].result, PollResult::NotPolled);
    EXPECT_FALSE(told[0].paused);
    EXPECT_EQ(told[0].failureCount, 6);
    EXPECT_TRUE(told[1].serverChanged);
}

TEST_F(PollWatcher, AWatcherThatFailsDoesNotCountAsTheServer) {
    watching = watch([](const PollOutcome&) { throw Failure("the tray is gone"); });
    tickWith(StatusReplyBuilder().build());
    EXPECT_EQ(state.failureCount, 0);
    EXPECT_EQ(memo().size(), 11u);
}

// All the tray sees of the window: the pause button's caption and click, the
// chosen server, and the window in front.
TEST_F(PollWatcher, TheTraysViewOfTheWindow) {
    WatchedMainWindow view(*form);
    WatchedWindow& watched = view;
    EXPECT_EQ(watched.session().server().name, "Alfa");
    EXPECT_EQ(watched.pauseCaption(), "Pauza");

    watched.pauseOrResume();
    EXPECT_EQ(watched.pauseCaption(), "Start");
    EXPECT_FALSE(form->pollTimer.enabled());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].paused);
    watched.pauseOrResume();
    EXPECT_EQ(form->pauseButton.caption(), "Pauza");
    EXPECT_TRUE(form->pollTimer.enabled());

    form->show();
    form->showMinimized();
    watched.bringToFront();
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->isVisible());

    // Nobody watching: the poll runs as before.
    told.clear();
    QObject::disconnect(watching);
    tickWith(StatusReplyBuilder().build());
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(memo().size(), 11u);
}

}  // namespace
