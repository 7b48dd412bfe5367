// Repeated commands on the real window: the interval, the switch, and one
// round of the list with its pauses.
#include <gmock/gmock.h>

#include <algorithm>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include "base/IntegerText.h"
#include "channel/SocketFailure.h"
#include "support/AdminFixture.h"
#include "ui/Dispatch.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Shown for every refused interval, including whole numbers that are negative or too large.
const Text kNotANumber = PL("Podaj liczbę");

class RepeatedCommands : public AdminFixture {
protected:
    // Lines "sv c1" .. "sv c<count>", one per hard line.
    static Text commandLines(int count) {
        Text text;
        for (int i = 1; i <= count; ++i) {
            // Every line ends in a newline, the last one too. That closes the line and does not
            // add an empty command after it.
            text += "sv c" + IntToText(i) + "\n";
        }
        return text;
    }
};

}  // namespace

TEST_F(RepeatedCommands, IntervalInSecondsStartsTheTimer) {
    struct Case {
        const char* text;
        bool accepted;
        unsigned interval;
    };
    // Seconds are multiplied by 1000, and the product must fit a signed 32-bit number: 2147483
    // gives 2147483000, which fits, while 2147484 gives 2147484000, above 2147483647. A leading
    // blank, a plus sign and "$" for hexadecimal are accepted ("$A" is 10, so 10000 ms), but a
    // trailing blank is not.
    const Case cases[] = {
        {"30", true, 30000},     {" 5", true, 5000},
        {"+2", true, 2000},      {"$A", true, 10000},
        {"0", true, 0},          {"2147483", true, 2147483000},
        {"abc", false, 0},       {"", false, 0},
        {"5 ", false, 0},        {"1.5", false, 0},
        {"-1", false, 0},        {"2147484", false, 0},
        {"$7FFFFFFF", false, 0}, {"99999999999", false, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a stopped timer at 30000 ms, so a refusal can be seen to have
        // changed neither.
        form->repeatTimer.setEnabled(false);
        form->repeatTimer.setInterval(30000);
        dialogs.shown.clear();
        form->repeatSeconds.setText(c.text);

        form->applyIntervalClicked();

        if (c.accepted) {
            EXPECT_TRUE(dialogs.shown.empty()) << c.text;
            EXPECT_EQ(form->repeatTimer.interval(), c.interval) << c.text;
            EXPECT_TRUE(form->repeatTimer.enabled()) << c.text;
            // Zero seconds is accepted and enables the timer, but a timer with interval 0 does not
            // count, so it never ticks.
            EXPECT_EQ(form->repeatTimer.isCounting(), c.interval > 0) << c.text;
        } else {
            EXPECT_THAT(dialogs.messages(), ElementsAre(kNotANumber)) << c.text;
            EXPECT_EQ(form->repeatTimer.interval(), 30000u) << c.text;
            EXPECT_FALSE(form->repeatTimer.enabled()) << c.text;
        }
    }
    // A refusal leaves a running repetition running at its interval.
    form->repeatSeconds.setText("7");
    form->applyIntervalClicked();
    form->repeatSeconds.setText("siedem");
    form->applyIntervalClicked();
    EXPECT_EQ(form->repeatTimer.interval(), 7000u);
    EXPECT_TRUE(form->repeatTimer.isCounting());
    EXPECT_TRUE(form->repeatEnabled.checked());
}

TEST_F(RepeatedCommands, SameIntervalAgainDoesNotRestartThePeriod) {
    form->pollTimer.setEnabled(false);
    // The test stays logged out, so a tick writes a line to the output and sends nothing. A line
    // count above 0 is therefore the sign that the timer ticked.
    form->repeatList.setText("sv info");
    const auto ticked = [this] { return form->adminOutput.lineCount() > 0; };
    form->repeatSeconds.setText("1");
    QElapsedTimer clock;
    form->applyIntervalClicked();
    clock.start();
    QTest::qWait(500);
    ASSERT_FALSE(ticked()) << "ticked too early";

    // Applied again about 500 ms into the period. A restart would put the tick at 500 + 1000 =
    // 1500 ms, while an untouched timer ticks near 1000.
    form->applyIntervalClicked();
    const qint64 tickedAt = runUntil(ticked, clock);

    EXPECT_GE(tickedAt, 950);
    EXPECT_LT(tickedAt, 1250) << "a restarted period would tick at about 1500 ms";
    EXPECT_THAT(form->adminOutput.lines(), ElementsAre("niezalogowany"));
}

TEST_F(RepeatedCommands, SwitchEnablesTheTimerAsTicked) {
    logIn();
    ASSERT_FALSE(form->repeatTimer.enabled());
    QCheckBox* box = form->repeatEnabled.checkBox();

    // The box starts ticked although the timer is off, so the first click unticks it and only the
    // second one starts the timer.
    box->click();
    EXPECT_FALSE(form->repeatEnabled.checked());
    EXPECT_FALSE(form->repeatTimer.enabled());

    box->click();
    EXPECT_TRUE(form->repeatTimer.enabled());
    EXPECT_TRUE(form->repeatTimer.isCounting());
    EXPECT_EQ(form->repeatTimer.interval(), 30000u);

    // "OK" starts the timer whatever the box says; the ticks then do nothing.
    box->click();
    form->repeatSeconds.setText("2");
    form->applyIntervalClicked();
    EXPECT_TRUE(form->repeatTimer.enabled());
    form->repeatList.setText("sv info");
    channel->clearSent();
    form->repeatTick();
    EXPECT_THAT(channel->sent(), IsEmpty());
    EXPECT_THAT(form->adminOutput.lines(), ElementsAre("Zalogowany"));
}

// Four rounds pair both reasons for doing nothing with both login states. The logged-out ones
// write no "niezalogowany" either: that note is made per line, and only when the switch is on.
TEST_F(RepeatedCommands, NothingWithoutTheSwitchOrWithoutLines) {
    logIn();
    const std::size_t receives = channel->receiveCount();
    channel->clearSent();

    form->repeatList.setText("sv a\nsv b");
    form->repeatEnabled.setChecked(false);
    form->repeatTick();
    state.loggedIn = false;
    form->repeatTick();

    form->repeatEnabled.setChecked(true);
    form->repeatList.setText("");
    form->repeatTick();
    state.loggedIn = true;
    form->repeatTick();

    EXPECT_THAT(channel->sent(), IsEmpty());
    EXPECT_EQ(channel->receiveCount(), receives);
    EXPECT_THAT(form->adminOutput.lines(), ElementsAre("Zalogowany"));
    EXPECT_THAT(sleeps, IsEmpty());
}

// Eleven lines in two rounds give 22 notes. The count runs past the fifth and tenth line, where a
// logged-in round would pause, yet no sleep is recorded.
TEST_F(RepeatedCommands, LoggedOutEachLineNotesItAndNothingIsSent) {
    form->repeatList.setText(commandLines(11));

    form->repeatTick();
    form->repeatTick();

    EXPECT_THAT(form->adminOutput.lines(),
                ElementsAreArray(std::vector<Text>(22, "niezalogowany")));
    EXPECT_THAT(channel->sent(), IsEmpty());
    EXPECT_EQ(channel->receiveCount(), 0u);
    EXPECT_THAT(sleeps, IsEmpty());
}

TEST_F(RepeatedCommands, EachHardLineIsOneCommand) {
    // A newline ends a line and does not start another, so "sv a\n" is one command while "sv
    // a\n\n" also holds an empty one, sent as a bare slash. Blanks are kept at both ends.
    const std::vector<std::pair<Text, std::vector<Text>>> cases = {
        {"sv a", {"/sv a"}},
        {"sv a\n", {"/sv a"}},
        {"sv a\n\n", {"/sv a", "/"}},
        {"\n", {"/"}},
        {"sv a\n\n  \nsv b ", {"/sv a", "/", "/  ", "/sv b "}},
        {PL("lo announce (\"Cześć\")\n"), {PL("/lo announce (\"Cześć\")")}},
    };
    logIn();
    for (const auto& [text, commands] : cases) {
        form->repeatList.setText(text);
        channel->clearSent();
        form->repeatTick();
        EXPECT_EQ(channel->sentTexts(), commands) << "list '" << text << "'";
    }
    // Typed by the user: each Enter ends a line.
    QPlainTextEdit* memo = form->repeatList.edit();
    memo->clear();
    QTest::keyClicks(memo, QStringLiteral("sv a"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClick(memo, Qt::Key_Return);
    type(memo, QString::fromUtf8("sv zażółć Ω"));
    QTest::keyClick(memo, Qt::Key_Return);
    channel->clearSent();
    form->repeatTick();
    EXPECT_THAT(channel->sentTexts(), ElementsAre("/sv a", "/", PL("/sv zażółć ?")));
}

TEST_F(RepeatedCommands, WrappedLongLineIsOneCommandCutAt4096Characters) {
    Text wrapped;
    while (wrapped.size() < 300) {
        wrapped += "sv say dluga linia ";
    }
    // The 19-character phrase is added 16 times, reaching 304, and is then cut to 300. Its blanks
    // give the box places to wrap.
    wrapped.resize(300);
    const Text longest(5000, 'k');
    form->repeatList.setText(wrapped + "\n" + longest + "\nsv c");
    // The form has to be shown and its events processed first, since the check below reads
    // positions from the laid-out text.
    form->show();
    QCoreApplication::processEvents();
    // The narrow box shows the 300 characters on several lines.
    QPlainTextEdit* memo = form->repeatList.edit();
    QTextCursor lineStart(memo->document()->firstBlock());
    QTextCursor lineEnd = lineStart;
    lineEnd.movePosition(QTextCursor::EndOfBlock);
    // Both cursors lie in the same block, so an end that is drawn lower than the start proves that
    // one hard line is wrapped.
    ASSERT_GT(memo->cursorRect(lineEnd).top(), memo->cursorRect(lineStart).top());
    logIn();
    channel->clearSent();

    form->repeatTick();

    // The limit applies to the command without its slash, so the longest datagram has 4097
    // characters. The rest of the line is dropped and not sent as a further command.
    EXPECT_THAT(channel->sentTexts(),
                ElementsAre("/" + wrapped, "/" + longest.substr(0, 4096), "/sv c"));
}

TEST_F(RepeatedCommands, PauseAfterEveryFifthCommandComesBeforeItsReplies) {
    struct Case {
        int lines;
        // Sends and receives made when each pause began.
        std::vector<std::pair<std::size_t, std::size_t>> pauses;
    };
    // Each command takes two receives, a reply and a time-out. At the fifth command's pause 5 were
    // sent, but only the first four were read out, giving 4 * 2 = 8; at the tenth it is 10 and 9 *
    // 2 = 18.
    const Case cases[] = {{4, {}}, {5, {{5, 8}}}, {11, {{5, 8}, {10, 18}}}};
    logIn();
    std::size_t receivesBefore = 0;
    std::vector<std::pair<std::size_t, std::size_t>> pauses;
    // This sleeper takes the place of the fixture's, so it must fill sleeps itself as well as note
    // the counts.
    SetSleeperForTesting([&](unsigned ms) {
        sleeps.push_back(ms);
        pauses.emplace_back(channel->sent().size(), channel->receiveCount() - receivesBefore);
    });
    for (const Case& c : cases) {
        form->adminOutput.clear();
        form->repeatList.setText(commandLines(c.lines));
        channel->clearSent();
        sleeps.clear();
        pauses.clear();
        // clearSent() resets the sent list but not the receive count, so receives are measured
        // from here.
        receivesBefore = channel->receiveCount();
        std::vector<Text> expectedSent;
        std::vector<Text> expectedShown;
        for (int i = 1; i <= c.lines; ++i) {
            channel->queueReceive(framed("odp" + IntToText(i))).queueTimeout();
            expectedSent.push_back("/sv c" + IntToText(i));
            expectedShown.push_back("odp" + IntToText(i));
        }

        form->repeatTick();

        EXPECT_EQ(channel->sentTexts(), expectedSent) << c.lines << " lines";
        EXPECT_EQ(form->adminOutput.lines(), expectedShown) << c.lines << " lines";
        EXPECT_EQ(pauses, c.pauses) << c.lines << " lines";
        EXPECT_EQ(sleeps, std::vector<unsigned>(c.pauses.size(), 4000u)) << c.lines << " lines";
        EXPECT_EQ(channel->pendingReceives(), 0u);
    }
}

TEST_F(RepeatedCommands, ChannelFailureEndsTheRoundAndTheNextStartsAgain) {
    logIn();
    form->repeatList.setText(commandLines(3));
    channel->clearSent();
    // The empty text is the time-out that ends the replies to the first command. The failure then
    // hits the second command's receive, after that command was sent.
    channel->queueReceives({framed("odp1"), Text()}).queueReceiveFailure(SocketFailure(10054));

    ui::DispatchEvent([this] { form->repeatTick(); });

    EXPECT_THAT(dialogs.errors(), ElementsAre(SocketFailure(10054).message()));
    EXPECT_THAT(channel->sentTexts(), ElementsAre("/sv c1", "/sv c2"));
    EXPECT_THAT(form->adminOutput.lines(), ElementsAre("Zalogowany", "odp1"));

    channel->clearSent();
    form->repeatTick();
    // The round starts over at the first line and does not resume at the command that failed.
    EXPECT_THAT(channel->sentTexts(), ElementsAre("/sv c1", "/sv c2", "/sv c3"));
}

TEST_F(RepeatedCommands, PersistentFailureOpensOneBoxAtATimeAndIsReportedAgainAfterwards) {
    // A poll would use the same channel and could take one of the failures queued for the ticks.
    form->pollTimer.setEnabled(false);
    logIn();
    form->repeatList.setText("sv info");
    for (int i = 0; i < 3; ++i) {
        channel->queueReceiveFailure(SocketFailure(10054));
    }
    int depth = 0;
    int deepest = 0;
    dialogs.whileOpen = [&] {
        // depth counts the boxes open at this moment. Had a tick entered while another box was
        // open, deepest would reach 2.
        deepest = std::max(deepest, ++depth);
        // The box's own event loop, open long enough for several periods.
        QTest::qWait(300);
        --depth;
    };
    // A short period stands in for the seconds of "OK".
    form->repeatTimer.setInterval(50);
    form->repeatTimer.setEnabled(true);

    // The third error is listed while its box is still open, so the wait also asks for depth to be
    // back at 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.errors().size() >= 3 && depth == 0; }, 5000));

    // A tick whose error box is still open is not entered again: boxes would
    // otherwise pile up, one per period, for as long as the failure lasts.
    EXPECT_EQ(deepest, 1);
    EXPECT_TRUE(form->repeatTimer.isCounting());
}
