// Login, typed commands and the output box on the real window, and where
// administration datagrams go after another server is picked.
#include <gmock/gmock.h>

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "AdminWindow.h"
#include "Dispatch.h"
#include "Failure.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const Text kRefused = PL("Brak dostępu - Złe hasło.");

// Records the controls whose enabled state changes, in order.
class EnableRecorder : public QObject {
public:
    explicit EnableRecorder(const std::vector<QWidget*>& watched) {
        for (QWidget* w : watched)
            w->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange)
            order.push_back(watched->objectName().toStdString());
        return false;
    }
    std::vector<std::string> order;
};

class Administration : public AdminWindow {
protected:
    // Every control a login unlocks, and Memo3, which is enabled anyway.
    std::vector<Control*> unlocked() {
        return {&form->Edit7,   &form->Memo3,  &form->Edit9,  &form->CheckBox1, &form->CheckBox2,
                &form->Button8, &form->Label7, &form->Label8, &form->Button6};
    }
    // Which of them are enabled, without Memo3.
    std::vector<bool> unlockedStates() {
        std::vector<bool> states;
        for (Control* c : unlocked()) {
            if (c != &form->Memo3)
                states.push_back(c->enabled());
        }
        return states;
    }
    static std::vector<bool> All(bool enabled) { return std::vector<bool>(8, enabled); }
};

}  // namespace

TEST_F(Administration, AcceptedLoginUnlocksTheAreaInOrderAndStartsTheWelcomeTimer) {
    std::vector<QWidget*> widgets;
    for (Control* c : unlocked())
        widgets.push_back(c->widget());
    EnableRecorder recorder(widgets);
    // Typed: Polish letters go out in Windows-1250, others as "?".
    Type(form->Edit6.lineEdit(), QString::fromUtf8(" tajne hasło Ω "));
    u->queueReceive(Text(65, '\xff'));

    form->Button5Click();

    EXPECT_THAT(u->sentTexts(), ElementsAre(PL("/ tajne hasło ? ")));
    EXPECT_EQ(u->receiveCount(), 1u);
    EXPECT_TRUE(state.LoggedIn);
    EXPECT_THAT(form->Memo2.lines(), ElementsAre("Zalogowany"));
    // Memo3 is enabled from the start, so it raises no change.
    EXPECT_THAT(recorder.order, ElementsAre("Edit7", "Edit9", "CheckBox1", "CheckBox2", "Button8",
                                            "Label7", "Label8", "Button6"));
    EXPECT_EQ(unlockedStates(), All(true));
    EXPECT_TRUE(form->Timer3.enabled());
    EXPECT_EQ(form->Timer3.interval(), 4000u);
    EXPECT_TRUE(form->Timer3.isCounting());
    EXPECT_FALSE(form->Timer2.enabled());
    EXPECT_EQ(form->Timer2.interval(), 30000u);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Administration, AnyOtherAnswerIsARefusalThatChangesNothingElse) {
    const std::vector<std::pair<const char*, Text>> answers = {
        {"64 characters", Text(64, 'L')},
        {"66 characters", Text(66, 'L')},
        {"time-out", Text()},
        {"framed 65-character content", Framed(Text(65, 'L'))},
    };
    for (const auto& [what, answer] : answers) {
        form->Memo2.clear();
        u->queueReceive(answer);
        form->Button5Click();

        EXPECT_FALSE(state.LoggedIn) << what;
        EXPECT_THAT(form->Memo2.lines(), ElementsAre(kRefused)) << what;
        EXPECT_EQ(unlockedStates(), All(false)) << what;
        EXPECT_FALSE(form->Timer3.enabled()) << what;
    }
    // The empty password is the slash alone.
    EXPECT_THAT(u->sentTexts(), ElementsAre("/", "/", "/", "/"));
    EXPECT_EQ(u->receiveCount(), answers.size());
}

TEST_F(Administration, SecondLoginRefusedKeepsTheLoginAcceptedRepeatsTheLine) {
    LogIn();
    form->Timer3.setInterval(3000);

    u->queueReceive(Text(64, 'L'));
    form->Button5Click();
    EXPECT_TRUE(state.LoggedIn);
    EXPECT_EQ(unlockedStates(), All(true));

    LogIn();
    EXPECT_TRUE(state.LoggedIn);
    EXPECT_THAT(form->Memo2.lines(), ElementsAre("Zalogowany", kRefused, "Zalogowany"));
    // The login only enables the timer; its interval stays what the cycle set.
    EXPECT_EQ(form->Timer3.interval(), 3000u);
    EXPECT_TRUE(form->Timer3.enabled());
}

TEST_F(Administration, SecondAcceptedLoginDoesNotRestartTheWelcomePeriod) {
    form->Timer1.setEnabled(false);
    LogIn();
    // A short period stands in for the 4000 ms; a tick flips the phase.
    QElapsedTimer clock;
    form->Timer3.setInterval(600);
    clock.start();
    QTest::qWait(300);
    ASSERT_FALSE(state.SnapshotPhase) << "ticked too early";

    LogIn();
    const qint64 tickedAt = RunUntil([this] { return state.SnapshotPhase; }, clock);

    EXPECT_GE(tickedAt, 550);
    EXPECT_LT(tickedAt, 750) << "a restarted period would tick at about 900 ms";
}

TEST_F(Administration, ChannelFailuresReachTheErrorBoxAndKeepWhatWasDone) {
    const SocketFailure reset(10054);
    const Text resetMessage = reset.message();
    ASSERT_EQ(resetMessage.back(), '.');

    // The send fails: nothing went out, nothing was received.
    u->failNextSend(SocketFailure(10051));
    form->Button5.button()->click();
    EXPECT_THAT(u->sent(), IsEmpty());
    EXPECT_EQ(u->receiveCount(), 0u);

    // The receive fails after the send.
    u->queueReceiveFailure(reset);
    form->Button5.button()->click();
    EXPECT_THAT(u->sentTexts(), ElementsAre("/"));
    EXPECT_FALSE(state.LoggedIn);
    EXPECT_EQ(form->Memo2.text(), "");
    EXPECT_EQ(unlockedStates(), All(false));

    // Once logged in, a failing login leaves the login in place.
    LogIn();
    u->queueReceiveFailure(reset);
    DispatchEvent([this] { form->Button5Click(); });
    EXPECT_TRUE(state.LoggedIn);

    // A typed command keeps the replies shown before the failure.
    form->Edit7.setText("sv listmaps");
    u->queueReceives({Framed("mapa1"), Framed("mapa2")}).queueReceiveFailure(reset);
    form->Button6.button()->click();

    EXPECT_THAT(dialogs.errors(), ElementsAre("Socket Error # 10051\r\nNetwork is unreachable.",
                                              resetMessage, resetMessage, resetMessage));
    EXPECT_EQ(dialogs.shown.size(), 4u);
    EXPECT_THAT(form->Memo2.lines(), ElementsAre("Zalogowany", "mapa1", "mapa2"));
    EXPECT_EQ(form->Edit7.text(), "sv listmaps");
}

TEST_F(Administration, TypedCommandShowsEveryReplyUntilSilence) {
    // Not logged in: the command is sent all the same.
    ASSERT_FALSE(state.LoggedIn);
    form->Edit7.setText(" sv say  hej ");
    u->queueReceives({Framed("pierwsza"), "ab", Text(28, 'x'), Framed("X"), Framed("ostatnia")})
        .queueTimeout()
        .queueReceive(Framed("po ciszy"));

    form->Button6Click();

    EXPECT_THAT(u->sentTexts(), ElementsAre("/ sv say  hej "));
    EXPECT_THAT(form->Memo2.lines(), ElementsAre("pierwsza", "", "", "X", "ostatnia"));
    EXPECT_EQ(u->receiveCount(), 6u);
    EXPECT_EQ(u->pendingReceives(), 1u);
    EXPECT_EQ(form->Edit7.text(), " sv say  hej ");

    // Blanks alone are a command too. Its receives take what the first one
    // left unread, whichever exchange it answers.
    form->Edit7.setText("   ");
    u->clearSent();
    form->Button6Click();
    EXPECT_THAT(u->sentTexts(), ElementsAre("/   "));
    EXPECT_EQ(form->Memo2.lineCount(), 6);
    EXPECT_EQ(form->Memo2.line(5), "po ciszy");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Administration, EmptyCommandIsRefusedBeforeAnythingIsSent) {
    LogIn();
    u->clearSent();
    const std::size_t receives = u->receiveCount();

    form->Button6Click();

    EXPECT_THAT(dialogs.messages(), ElementsAre("Podaj komende!"));
    EXPECT_THAT(u->sent(), IsEmpty());
    EXPECT_EQ(u->receiveCount(), receives);
    EXPECT_THAT(form->Memo2.lines(), ElementsAre("Zalogowany"));
}

TEST_F(Administration, ClearEmptiesTheOutput) {
    form->Button7.button()->click();
    EXPECT_EQ(form->Memo2.text(), "");
    LogIn();
    form->Edit7.setText("x");
    u->queueReceive(Framed("odpowiedz"));
    form->Button6Click();
    ASSERT_EQ(form->Memo2.lineCount(), 2);

    form->Button7.button()->click();

    EXPECT_EQ(form->Memo2.text(), "");
    EXPECT_EQ(form->Memo2.lineCount(), 0);
}

TEST_F(Administration, EveryExchangeGoesToTheServerPickedLast) {
    // A poll aims the channel at the first server.
    Poll(Listing({}));
    ASSERT_EQ(u->host(), "10.0.0.1");
    Pick(1);
    ASSERT_EQ(form->Edit1.text(), "beta.example");
    u->clearSent();

    LogIn("beta");
    form->Edit7.setText("sv info");
    form->Button6Click();
    form->Memo3.setText("sv a\nsv b");
    form->Timer2Timer();

    EXPECT_THAT(sentTo("beta.example", 26002), ElementsAre("/beta", "/sv info", "/sv a", "/sv b"));
    EXPECT_EQ(u->sent().size(), 4u);

    // The welcome greeting follows a pick by typing, then a login there.
    Poll(Listing({"Anna"}));
    u->clearSent();
    form->combo.comboBox()->lineEdit()->selectAll();
    QTest::keyClicks(form->combo.comboBox()->lineEdit(), QStringLiteral("Gam"));
    ASSERT_EQ(form->Edit1.text(), "10.0.0.3");
    LogIn("gamma");
    Poll(Listing({"Celina"}));
    form->Timer3Timer();

    EXPECT_THAT(sentTo("10.0.0.3", 26003), ElementsAre("/gamma", "\\status\\", "/sv finger",
                                                       "/lo announce (\"Witaj Celina ;)\")"));
    EXPECT_EQ(u->sent().size(), 4u);
}

TEST_F(Administration, AfterAPickTheAreaStaysUnlockedButLoggedOut) {
    LogIn();
    form->Memo3.setText("sv a\nsv b");
    Poll(Listing({"Anna", "Bolek"}));
    ASSERT_EQ(state.ListedPlayers, 2);
    u->clearSent();

    Pick(2);

    EXPECT_FALSE(state.LoggedIn);
    EXPECT_EQ(state.ListedPlayers, 0);
    EXPECT_EQ(unlockedStates(), All(true));
    EXPECT_TRUE(form->Timer3.enabled());
    const bool phase = state.SnapshotPhase;

    form->Timer2Timer();
    form->Timer3Timer();
    EXPECT_THAT(form->Memo2.lines(), ElementsAre("Zalogowany", "niezalogowany", "niezalogowany"));
    EXPECT_EQ(state.SnapshotPhase, phase);

    // A command still goes out, to the new target, and a poll runs no lookup.
    form->Edit7.setText("sv info");
    form->Button6Click();
    Poll(Listing({"Celina"}));
    EXPECT_THAT(u->sentTexts(), ElementsAre("/sv info", "\\status\\"));
    EXPECT_EQ(u->sent().front().host, "10.0.0.3");
}
