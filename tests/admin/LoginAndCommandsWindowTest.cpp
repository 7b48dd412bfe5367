// Login, typed commands and the output box on the real window, and where
// administration datagrams go after another server is picked.
#include <gmock/gmock.h>

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "channel/SocketFailure.h"
#include "support/AdminFixture.h"
#include "ui/Dispatch.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const Text kRefused = PL("Brak dostępu - Złe hasło.");

// Records the controls whose enabled state changes, in order.
class EnableRecorder : public QObject {
public:
    // The filter goes on each control's own widget, so changes inside child widgets are not
    // recorded. Qt drops a destroyed filter object from whatever it watched, so a recorder may be
    // a local that dies before the form.
    explicit EnableRecorder(const std::vector<QWidget*>& watched) {
        for (QWidget* w : watched) {
            w->installEventFilter(this);
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends this event only when the effective state really changes. Enabling a control
        // that is already enabled therefore leaves no entry.
        if (event->type() == QEvent::EnabledChange) {
            // Entries are object names, which is why the expected order below reads "Edit7",
            // "Edit9" and so on instead of the member names.
            order.push_back(watched->objectName().toStdString());
        }
        // Returning false passes the event on, so watching a widget does not alter how it reacts.
        return false;
    }
    std::vector<std::string> order;
};

class Administration : public AdminFixture {
protected:
    // Every control a login unlocks, and repeatList, which is enabled anyway.
    std::vector<ui::Control*> unlocked() {
        return {&form->command,          &form->repeatList,         &form->repeatSeconds,
                &form->repeatEnabled,    &form->greetNewPlayers,    &form->applyIntervalButton,
                &form->repeatEveryLabel, &form->repeatSecondsLabel, &form->sendCommandButton};
    }
    // Which of them are enabled, without repeatList.
    std::vector<bool> unlockedStates() {
        std::vector<bool> states;
        for (ui::Control* c : unlocked()) {
            if (c != &form->repeatList) {
                states.push_back(c->enabled());
            }
        }
        return states;
    }
    // The 8 is the nine controls of unlocked() less repeatList. It has to change along with that
    // list, or comparisons with unlockedStates() fail on length alone.
    static std::vector<bool> all(bool enabled) { return std::vector<bool>(8, enabled); }
};

}  // namespace

TEST_F(Administration, AcceptedLoginUnlocksTheAreaInOrderAndStartsTheWelcomeTimer) {
    std::vector<QWidget*> widgets;
    for (ui::Control* c : unlocked()) {
        widgets.push_back(c->widget());
    }
    EnableRecorder recorder(widgets);
    // Typed: Polish letters go out in Windows-1250, others as "?".
    type(form->password.lineEdit(), QString::fromUtf8(" tajne hasło Ω "));
    // Exactly 65 bytes is what makes an answer an acceptance. The filler 0xff shows that the
    // content plays no part.
    channel->queueReceive(Text(65, '\xff'));

    form->loginClicked();

    EXPECT_THAT(channel->sentTexts(), ElementsAre(PL("/ tajne hasło ? ")));
    // A login reads a single answer, whereas a typed command keeps reading until silence.
    EXPECT_EQ(channel->receiveCount(), 1u);
    EXPECT_TRUE(state.loggedIn);
    EXPECT_THAT(form->adminOutput.lines(), ElementsAre("Zalogowany"));
    // repeatList is enabled from the start, so it raises no change.
    EXPECT_THAT(recorder.order, ElementsAre("Edit7", "Edit9", "CheckBox1", "CheckBox2", "Button8",
                                            "Label7", "Label8", "Button6"));
    EXPECT_EQ(unlockedStates(), all(true));
    EXPECT_TRUE(form->welcomeTimer.enabled());
    EXPECT_EQ(form->welcomeTimer.interval(), 4000u);
    EXPECT_TRUE(form->welcomeTimer.isCounting());
    // Login starts only the welcome timer. Repetition stays off at its initial 30 seconds until
    // the check box or "OK" starts it.
    EXPECT_FALSE(form->repeatTimer.enabled());
    EXPECT_EQ(form->repeatTimer.interval(), 30000u);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Lengths one below and one above 65 mark the boundary, and a time-out arrives as an empty answer.
// The framed case holds 65 characters inside the frame, but it is the whole datagram that is
// measured, so it is refused as well.
TEST_F(Administration, AnyOtherAnswerIsARefusalThatChangesNothingElse) {
    const std::vector<std::pair<const char*, Text>> answers = {
        {"64 characters", Text(64, 'L')},
        {"66 characters", Text(66, 'L')},
        {"time-out", Text()},
        {"framed 65-character content", framed(Text(65, 'L'))},
    };
    for (const auto& [what, answer] : answers) {
        // The box is emptied for each case, so one refusal line is expected and not a growing
        // list.
        form->adminOutput.clear();
        channel->queueReceive(answer);
        form->loginClicked();

        EXPECT_FALSE(state.loggedIn) << what;
        EXPECT_THAT(form->adminOutput.lines(), ElementsAre(kRefused)) << what;
        EXPECT_EQ(unlockedStates(), all(false)) << what;
        EXPECT_FALSE(form->welcomeTimer.enabled()) << what;
    }
    // The empty password is the slash alone.
    EXPECT_THAT(channel->sentTexts(), ElementsAre("/", "/", "/", "/"));
    EXPECT_EQ(channel->receiveCount(), answers.size());
}

TEST_F(Administration, SecondLoginRefusedKeepsTheLoginAcceptedRepeatsTheLine) {
    logIn();
    // Any value other than the 4000 ms seen after a first login would do here. It lets the last
    // checks tell an untouched interval from one that was set again.
    form->welcomeTimer.setInterval(3000);

    channel->queueReceive(Text(64, 'L'));
    form->loginClicked();
    EXPECT_TRUE(state.loggedIn);
    EXPECT_EQ(unlockedStates(), all(true));

    logIn();
    EXPECT_TRUE(state.loggedIn);
    EXPECT_THAT(form->adminOutput.lines(), ElementsAre("Zalogowany", kRefused, "Zalogowany"));
    // The login only enables the timer; its interval stays what the cycle set.
    EXPECT_EQ(form->welcomeTimer.interval(), 3000u);
    EXPECT_TRUE(form->welcomeTimer.enabled());
}

TEST_F(Administration, SecondAcceptedLoginDoesNotRestartTheWelcomePeriod) {
    // The waits below run the real event loop, in which a poll could otherwise come due and use
    // the same channel.
    form->pollTimer.setEnabled(false);
    logIn();
    // A short period stands in for the 4000 ms; a tick flips the phase.
    QElapsedTimer clock;
    form->welcomeTimer.setInterval(600);
    clock.start();
    QTest::qWait(300);
    ASSERT_FALSE(state.snapshotPhase) << "ticked too early";

    // The second login comes about 300 ms into the 600 ms period. If it restarted the timer, the
    // tick would move to 300 + 600 = 900 ms; left alone, it stays near 600, which the bounds
    // bracket with some room for timer jitter.
    logIn();
    const qint64 tickedAt = runUntil([this] { return state.snapshotPhase; }, clock);

    EXPECT_GE(tickedAt, 550);
    EXPECT_LT(tickedAt, 750) << "a restarted period would tick at about 900 ms";
}

TEST_F(Administration, ChannelFailuresReachTheErrorBoxAndKeepWhatWasDone) {
    const SocketFailure reset(10054);
    const Text resetMessage = reset.message();
    ASSERT_EQ(resetMessage.back(), '.');

    // The send fails: nothing went out, nothing was received.
    channel->failNextSend(SocketFailure(10051));
    // Clicking the real button takes the path that turns a channel failure into an error box.
    // Where loginClicked() is called directly further down, ui::DispatchEvent does that job.
    form->loginButton.button()->click();
    EXPECT_THAT(channel->sent(), IsEmpty());
    EXPECT_EQ(channel->receiveCount(), 0u);

    // The receive fails after the send.
    channel->queueReceiveFailure(reset);
    form->loginButton.button()->click();
    EXPECT_THAT(channel->sentTexts(), ElementsAre("/"));
    EXPECT_FALSE(state.loggedIn);
    // A failed receive is not a refusal: no line is written, neither the accepted nor the refused
    // one.
    EXPECT_EQ(form->adminOutput.text(), "");
    EXPECT_EQ(unlockedStates(), all(false));

    // Once logged in, a failing login leaves the login in place.
    logIn();
    channel->queueReceiveFailure(reset);
    ui::DispatchEvent([this] { form->loginClicked(); });
    EXPECT_TRUE(state.loggedIn);

    // A typed command keeps the replies shown before the failure.
    form->command.setText("sv listmaps");
    channel->queueReceives({framed("mapa1"), framed("mapa2")}).queueReceiveFailure(reset);
    form->sendCommandButton.button()->click();

    // Four failures give four boxes in order: the failed send, then the failed receives of the
    // first login, the repeated login and the typed command.
    EXPECT_THAT(dialogs.errors(), ElementsAre("Socket Error # 10051\r\nNetwork is unreachable.",
                                              resetMessage, resetMessage, resetMessage));
    EXPECT_EQ(dialogs.shown.size(), 4u);
    EXPECT_THAT(form->adminOutput.lines(), ElementsAre("Zalogowany", "mapa1", "mapa2"));
    EXPECT_EQ(form->command.text(), "sv listmaps");
}

TEST_F(Administration, TypedCommandShowsEveryReplyUntilSilence) {
    // Not logged in: the command is sent all the same.
    ASSERT_FALSE(state.loggedIn);
    form->command.setText(" sv say  hej ");
    // Framed replies show their content. The two unframed ones, of 2 and 28 characters, still take
    // a line each, but an empty one. The time-out ends the reading, so "po ciszy" stays queued.
    channel
        ->queueReceives({framed("pierwsza"), "ab", Text(28, 'x'), framed("X"), framed("ostatnia")})
        .queueTimeout()
        .queueReceive(framed("po ciszy"));

    form->sendCommandClicked();

    EXPECT_THAT(channel->sentTexts(), ElementsAre("/ sv say  hej "));
    EXPECT_THAT(form->adminOutput.lines(), ElementsAre("pierwsza", "", "", "X", "ostatnia"));
    // Five replies and the time-out that ended them make six receives.
    EXPECT_EQ(channel->receiveCount(), 6u);
    EXPECT_EQ(channel->pendingReceives(), 1u);
    EXPECT_EQ(form->command.text(), " sv say  hej ");

    // Blanks alone are a command too. Its receives take what the first one
    // left unread, whichever exchange it answers.
    form->command.setText("   ");
    channel->clearSent();
    form->sendCommandClicked();
    EXPECT_THAT(channel->sentTexts(), ElementsAre("/   "));
    EXPECT_EQ(form->adminOutput.lineCount(), 6);
    EXPECT_EQ(form->adminOutput.line(5), "po ciszy");
    EXPECT_TRUE(dialogs.shown.empty());
}

// Only a truly empty box is refused; blanks alone are sent, as the test above shows. The message
// is an ordinary one and not an error.
TEST_F(Administration, EmptyCommandIsRefusedBeforeAnythingIsSent) {
    logIn();
    channel->clearSent();
    const std::size_t receives = channel->receiveCount();

    form->sendCommandClicked();

    EXPECT_THAT(dialogs.messages(), ElementsAre("Podaj komende!"));
    EXPECT_THAT(channel->sent(), IsEmpty());
    EXPECT_EQ(channel->receiveCount(), receives);
    EXPECT_THAT(form->adminOutput.lines(), ElementsAre("Zalogowany"));
}

TEST_F(Administration, PortThatIsNoNumberGetsTheConnectionMessageAndNothingIsSent) {
    // Each server takes three lines: name, address and port. The file must be written before
    // reopen(), which brings up the form with this list.
    WorkingFolder::write("config.cfg",
                         "Alfa\r\n10.0.0.1\r\n26001\r\nZepsuty\r\n10.0.0.9\r\nabc\r\n");
    reopen();
    // The login has to precede the pick, because it needs the first server's valid port. The pick
    // then drops the login, which is why loggedIn is false at the end.
    logIn();
    pick(1);
    ASSERT_EQ(form->targetPort.text(), "abc");
    channel->clearSent();
    const std::size_t receives = channel->receiveCount();

    form->password.setText("haslo");
    form->loginButton.button()->click();
    form->command.setText("sv listmaps");
    form->sendCommandButton.button()->click();

    // One message comes from the login and one from the command. Both stop before the channel is
    // used, so no error box appears and the receive count stands still.
    EXPECT_THAT(dialogs.messages(), ElementsAre(kConnectionError, kConnectionError));
    EXPECT_THAT(dialogs.errors(), IsEmpty());
    EXPECT_THAT(channel->sent(), IsEmpty());
    EXPECT_EQ(channel->receiveCount(), receives);
    EXPECT_FALSE(state.loggedIn);
    EXPECT_THAT(form->adminOutput.lines(), ElementsAre("Zalogowany"));
}

TEST_F(Administration, ClearEmptiesTheOutput) {
    // Clearing a box that is already empty is allowed and leaves it empty.
    form->clearOutputButton.button()->click();
    EXPECT_EQ(form->adminOutput.text(), "");
    logIn();
    form->command.setText("x");
    channel->queueReceive(framed("odpowiedz"));
    form->sendCommandClicked();
    ASSERT_EQ(form->adminOutput.lineCount(), 2);

    form->clearOutputButton.button()->click();

    EXPECT_EQ(form->adminOutput.text(), "");
    EXPECT_EQ(form->adminOutput.lineCount(), 0);
}

TEST_F(Administration, EveryExchangeGoesToTheServerPickedLast) {
    // A poll aims the channel at the first server.
    poll(listing({}));
    ASSERT_EQ(channel->host(), "10.0.0.1");
    pick(1);
    ASSERT_EQ(form->targetAddress.text(), "beta.example");
    channel->clearSent();

    // A login at the new server is needed before repeatTick(), which sends nothing while logged
    // out.
    logIn("beta");
    form->command.setText("sv info");
    form->sendCommandClicked();
    form->repeatList.setText("sv a\nsv b");
    form->repeatTick();

    EXPECT_THAT(sentTo("beta.example", 26002), ElementsAre("/beta", "/sv info", "/sv a", "/sv b"));
    // The total equals the four datagrams matched above, so nothing went to another server.
    EXPECT_EQ(channel->sent().size(), 4u);

    // The welcome greeting follows a pick by typing, then a login there.
    poll(listing({"Anna"}));
    channel->clearSent();
    // With the old text selected, the typed letters replace it and do not append to it. "Gam" is
    // enough to pick the third server, as the address shows.
    form->serverChoice.comboBox()->lineEdit()->selectAll();
    QTest::keyClicks(form->serverChoice.comboBox()->lineEdit(), QStringLiteral("Gam"));
    ASSERT_EQ(form->targetAddress.text(), "10.0.0.3");
    logIn("gamma");
    poll(listing({"Celina"}));
    form->welcomeTick();

    // The poll sends the status query and, being logged in, the "/sv finger" lookup; the tick then
    // sends the greeting. Anna, listed before the pick, gets none.
    EXPECT_THAT(sentTo("10.0.0.3", 26003), ElementsAre("/gamma", "\\status\\", "/sv finger",
                                                       "/lo announce (\"Witaj Celina ;)\")"));
    EXPECT_EQ(channel->sent().size(), 4u);
}

TEST_F(Administration, AfterAPickTheAreaStaysUnlockedButLoggedOut) {
    logIn();
    form->repeatList.setText("sv a\nsv b");
    poll(listing({"Anna", "Bolek"}));
    ASSERT_EQ(state.listedPlayers, 2);
    channel->clearSent();

    pick(2);

    EXPECT_FALSE(state.loggedIn);
    EXPECT_EQ(state.listedPlayers, 0);
    EXPECT_EQ(unlockedStates(), all(true));
    EXPECT_TRUE(form->welcomeTimer.enabled());
    const bool phase = state.snapshotPhase;

    form->repeatTick();
    form->welcomeTick();
    // Both notes come from repeatTick(), one for each line of the list. welcomeTick() writes
    // nothing while logged out and leaves the phase as it was.
    EXPECT_THAT(form->adminOutput.lines(),
                ElementsAre("Zalogowany", "niezalogowany", "niezalogowany"));
    EXPECT_EQ(state.snapshotPhase, phase);

    // A command still goes out, to the new target, and a poll runs no lookup.
    form->command.setText("sv info");
    form->sendCommandClicked();
    poll(listing({"Celina"}));
    // Logged in, the same poll would have added "/sv finger" after the status query.
    EXPECT_THAT(channel->sentTexts(), ElementsAre("/sv info", "\\status\\"));
    EXPECT_EQ(channel->sent().front().host, "10.0.0.3");
}
