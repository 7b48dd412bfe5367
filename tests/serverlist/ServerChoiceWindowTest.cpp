// Choosing the watched server in the server choice, by the user's own means:
// a pick from the list and typing into the server choice's edit.
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "support/PollFixture.h"

namespace {

// Entries whose texts must reach the target fields exactly as stored.
const std::string kOddServers =
    "Alfa\r\n10.0.0.1\r\n26001\r\n"
    "Beta\r\n beta.example \r\n 26002\r\n"
    "Gamma\r\n10.0.0.3\r\n$6593\r\n";

// The tests share one pattern: fillState() dirties the program state, pick() or typeOver() changes
// the choice, then expectTarget() and expectFreshStart() check the outcome. pick() emits the
// combo's activated signal directly, while typeOver() sends real key events to its edit, so both
// ways in are held to the same reset. fillState() appends a memo line and expectFreshStart()
// accepts exactly one, so a test that loops must clear serverInfo after each round.
class ServerChoice : public PollFixture {
protected:
    // The base class is constructed before this body runs, so the odd list is written first and
    // reopen() then gives the tests a window opened on it. Indexes 0, 1 and 2 below stand for
    // Alfa, Beta and Gamma.
    ServerChoice() {
        WorkingFolder::write("config.cfg", kOddServers);
        reopen();
    }

    // QComboBox has a line edit only while it is editable; otherwise lineEdit() returns null and
    // the key helpers would have no target.
    QLineEdit* comboEdit() const { return form->serverChoice.comboBox()->lineEdit(); }

    // A pick from the drop-down list.
    void pick(int index) { Q_EMIT form->serverChoice.comboBox()->activated(index); }

    // Typing over the whole text of the combo.
    void typeOver(const char* typed) {
        // With the old text selected, the first typed key replaces it. Without this the keys would
        // go in at the cursor and the text would no longer begin with what the case typed.
        comboEdit()->selectAll();
        QTest::keyClicks(comboEdit(), QString::fromLatin1(typed));
    }

    // What a previous server left behind: a login, failures, players and
    // their addresses.
    void fillState() {
        // These values all differ from the ones a reset leaves, so a field that the reset skips
        // shows up in expectFreshStart().
        state.failureCount = 4;
        state.loggedIn = true;
        state.listedPlayers = 7;
        // The whole table is filled, not just the seven players that listedPlayers claims, because
        // playerTableEmpty() looks at every slot.
        for (PlayerSlot& slot : state.playerTable) {
            slot = {"1", "nick", "2", "3", "4", "IGI"};
        }
        state.addressTable.fill("1.2.3.4");
        markPlayerRows();
        form->serverInfo.appendLine("info of the previous server");
    }

    // One non-empty field in one slot is enough for false, so a reset that clears the nicks but
    // leaves, say, the teams does not pass.
    bool playerTableEmpty() const {
        for (const PlayerSlot& slot : state.playerTable) {
            for (const Text* field :
                 {&slot.id, &slot.nick, &slot.kills, &slot.deaths, &slot.ping, &slot.team}) {
                if (!field->empty()) {
                    return false;
                }
            }
        }
        return true;
    }

    // The reset that every change event makes, whatever was chosen.
    void expectFreshStart(const std::string& what) {
        EXPECT_EQ(state.failureCount, 0) << what;
        EXPECT_FALSE(state.loggedIn) << what;
        EXPECT_TRUE(playerTableEmpty()) << what;
        EXPECT_EQ(state.listedPlayers, 0) << what;
        for (const Text& address : state.addressTable) {
            EXPECT_EQ(address, "") << what;
        }
        // The change event empties the address column in rows 1 to 29 but keeps its heading in row
        // 0. Columns 0 to 5 must still hold the marks from fillState(): the old players stay on
        // view until a reply replaces them.
        for (const ui::StringGrid* grid : {&form->igiGrid, &form->conspGrid}) {
            EXPECT_EQ(grid->cell(6, 0), "IP") << what;
            for (int r = 1; r < 30; ++r) {
                EXPECT_EQ(grid->cell(6, r), "") << what << " row " << r;
                for (int c = 0; c < 6; ++c) {
                    EXPECT_EQ(grid->cell(c, r), mark(c, r)) << what << " kept";
                }
            }
        }
        // Exactly the one line from fillState() must remain, which rules out both clearing the
        // memo and adding to it.
        EXPECT_EQ(memo(), std::vector<Text>{"info of the previous server"}) << what;
        // This looks at everything sent since the last clearSent(), so a test that ticks
        // beforehand has to clear the channel first.
        EXPECT_TRUE(channel->sent().empty()) << what;
        EXPECT_TRUE(dialogs.shown.empty()) << what;
    }

    // The fields are compared as text: "$6593" stays in that form and the blanks around "
    // beta.example " stay too. Conversion to a number happens at the tick.
    void expectTarget(const Text& address, const Text& port, const std::string& what) {
        EXPECT_EQ(form->targetAddress.text(), address) << what;
        EXPECT_EQ(form->targetPort.text(), port) << what;
    }
};

}  // namespace

TEST_F(ServerChoice, PickRetargetsAndStartsAfreshWithoutSendingOrTouchingTheTimers) {
    struct Case {
        int index;
        Text address;
        Text port;
    };
    // The window starts on entry 0, so the order 2, 1, 0 makes every pick a change to another
    // entry.
    const Case cases[] = {
        {2, "10.0.0.3", "$6593"}, {1, " beta.example ", " 26002"}, {0, "10.0.0.1", "26001"}};
    // The first tick moves the interval from its opening value to 3000 ms, which is checked after
    // each pick. It also sends a query, hence the clearSent() before the loop.
    tick();
    // The repeat timer is switched on by hand so that a pick which stopped it would be noticed.
    form->repeatTimer.setEnabled(true);
    // These controls are enabled here as a login would leave them. A pick drops state.loggedIn,
    // yet must not disable them.
    for (ui::Control* admin :
         std::initializer_list<ui::Control*>{&form->sendCommandButton, &form->command,
                                             &form->applyIntervalButton, &form->repeatEnabled}) {
        admin->setEnabled(true);
    }
    channel->clearSent();
    for (const Case& c : cases) {
        fillState();
        pick(c.index);
        const std::string what = "entry " + std::to_string(c.index);
        EXPECT_EQ(form->serverChoice.itemIndex(), c.index);
        expectTarget(c.address, c.port, what);
        expectFreshStart(what);
        EXPECT_TRUE(form->pollTimer.enabled() && form->pollTimer.isCounting()) << what;
        EXPECT_EQ(form->pollTimer.interval(), 3000u);
        EXPECT_EQ(form->pauseButton.caption(), "Pauza");
        EXPECT_TRUE(form->repeatTimer.enabled());
        EXPECT_FALSE(form->welcomeTimer.enabled());
        EXPECT_TRUE(form->sendCommandButton.enabled() && form->command.enabled() &&
                    form->applyIntervalButton.enabled() && form->repeatEnabled.enabled())
            << "the administration controls stay as the login left them";
        // Without this the next fillState() would add a second line and the one-line memo check
        // would fail.
        form->serverInfo.clear();
    }
}

TEST_F(ServerChoice, NextTickQueriesTheChosenServer) {
    pick(2);
    tick();
    // The port text "$6593" is hexadecimal and goes out as 0x6593, which is 26003. The single
    // datagram also shows that the pick itself sent nothing.
    EXPECT_EQ(channel->sent(),
              (std::vector<ScriptedChannel::SentDatagram>{{"10.0.0.3", 0x6593, "\\status\\"}}));
}

TEST_F(ServerChoice, PickWhilePausedWaitsForTheResume) {
    // This tick aims the channel at entry 0, so the later check of host and port can tell a
    // changed target field from a changed channel.
    tick();
    form->pauseClicked();
    channel->clearSent();
    pick(2);
    EXPECT_FALSE(form->pollTimer.enabled());
    EXPECT_EQ(form->pauseButton.caption(), "Start");
    EXPECT_TRUE(channel->sent().empty());
    EXPECT_EQ(channel->host(), "10.0.0.1") << "the channel keeps the last polled target";
    EXPECT_EQ(channel->port(), 26001);
    // Resuming only restarts the timer. The one datagram expected below comes from the tick that
    // follows.
    form->pauseClicked();
    tick();
    EXPECT_EQ(channel->sent(),
              (std::vector<ScriptedChannel::SentDatagram>{{"10.0.0.3", 0x6593, "\\status\\"}}));
}

TEST_F(ServerChoice, TypingTheStartOfANameChoosesIt) {
    struct Case {
        const char* typed;
        int index;
        Text address;
        Text port;
    };
    // Matching ignores case and looks at the start of a name: "GAM" finds Gamma, and "a" finds
    // Alfa although Beta and Gamma contain that letter too.
    const Case cases[] = {{"be", 1, " beta.example ", " 26002"},
                          {"GAM", 2, "10.0.0.3", "$6593"},
                          {"a", 0, "10.0.0.1", "26001"}};
    for (const Case& c : cases) {
        fillState();
        typeOver(c.typed);
        EXPECT_EQ(form->serverChoice.itemIndex(), c.index) << c.typed;
        // The choice completes the typed letters to the full stored name, so after "be" the text
        // reads "Beta".
        EXPECT_EQ(form->serverChoice.text(), form->serverChoice.item(c.index)) << c.typed;
        expectTarget(c.address, c.port, c.typed);
        expectFreshStart(c.typed);
        form->serverInfo.clear();
    }
}

TEST_F(ServerChoice, WithNoItemChosenTheTargetStaysTheLastChosenServer) {
    pick(1);
    struct Case {
        const char* what;
        std::function<void()> edit;
        Text textAfter;
        Text address;  // of the last server chosen
        Text port;
    };
    // The cases build on one another and must keep their order. "zeta" leaves the target at Beta
    // from the pick above; typing "ga" then chooses Gamma, so the second and third cases expect
    // Gamma's address.
    const Case cases[] = {
        {"text that begins no name", [this] { typeOver("zeta"); }, "zeta", " beta.example ",
         " 26002"},
        {"backspace after a completion",
         [this] {
             // Typing "ga" completes to "Gamma" with the added letters selected, so one Backspace
             // removes "mma" and leaves "Ga", which is no item's full name.
             typeOver("ga");
             QTest::keyClick(comboEdit(), Qt::Key_Backspace);
         },
         "Ga", "10.0.0.3", "$6593"},  // the completion wrote the name's letters
        {"everything deleted",
         [this] {
             comboEdit()->selectAll();
             QTest::keyClick(comboEdit(), Qt::Key_Backspace);
         },
         "", "10.0.0.3", "$6593"},
    };
    for (const Case& c : cases) {
        fillState();
        c.edit();
        EXPECT_EQ(form->serverChoice.itemIndex(), -1) << c.what;
        EXPECT_EQ(form->serverChoice.text(), c.textAfter) << c.what;
        expectTarget(c.address, c.port, c.what);
        expectFreshStart(c.what);
        form->serverInfo.clear();
    }
    // With the text gone polling cannot be resumed; the target stays for later.
    form->pauseClicked();
    // The click before this one paused the poll; this one asks to resume. It is refused because
    // the last case left the text empty, so a new case must not be added after it without emptying
    // the text again.
    form->pauseClicked();
    EXPECT_EQ(dialogs.messages(), std::vector<Text>{kChooseServer});
    EXPECT_FALSE(form->pollTimer.enabled());
}

// Keys go to the combo box itself, as a real keyboard's do (the edit inside
// is its focus proxy); the box hands them on to its edit.
TEST_F(ServerChoice, LeavingTheBoxAfterDeletingDownToAnotherNameChoosesNothing) {
    // One name is the beginning of the other, so taking two characters off "Beta 2" leaves text
    // that equals the name of entry 0.
    WorkingFolder::write("config.cfg",
                         "Beta\r\n10.0.0.2\r\n26002\r\nBeta 2\r\n10.0.0.22\r\n26022\r\n");
    const auto backspaceTwice = [](QComboBox* box) {
        // The cursor goes to the end with nothing selected, so the two Backspaces remove "2" and
        // then the blank.
        box->lineEdit()->end(false);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Backspace);
    };
    const auto deleteTwice = [](QComboBox* box) {
        // Position 4 lies just after "Beta", so the two Deletes remove the blank and then "2".
        box->lineEdit()->setCursorPosition(4);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClick(box, Qt::Key_Delete);
    };
    const auto enter = [](QComboBox* box) { QTest::keyClick(box, Qt::Key_Return); };
    // The event is delivered straight to the box, so the case does not depend on the window
    // holding the real keyboard focus. sendEvent() returns after delivery, which lets the event
    // live on the stack.
    const auto focusOut = [](QComboBox* box) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    };
    struct Case {
        const char* what;
        std::function<void(QComboBox*)> erase;
        std::function<void(QComboBox*)> leave;
    };
    const Case cases[] = {
        {"Backspace, then Enter", backspaceTwice, enter},
        {"Backspace, then focus out", backspaceTwice, focusOut},
        {"Delete, then Enter", deleteTwice, enter},
        {"Delete, then focus out", deleteTwice, focusOut},
    };
    for (const Case& c : cases) {
        reopen();
        // The box is fetched after reopen(), so that it belongs to the window now in use.
        QComboBox* box = form->serverChoice.comboBox();
        pick(1);
        c.erase(box);
        // These two are assertions because leaving the box proves nothing unless the text already
        // names entry 0 while no item is chosen.
        ASSERT_EQ(form->serverChoice.text(), "Beta") << c.what;
        ASSERT_EQ(form->serverChoice.itemIndex(), -1) << c.what;
        // Logged in to the server chosen last, which the target still names.
        state.loggedIn = true;

        // If leaving matched the text against the list, it would choose entry 0, drop the login
        // and move the target to 10.0.0.2. The checks below rule out each of these.
        c.leave(box);

        EXPECT_TRUE(state.loggedIn) << c.what;
        EXPECT_EQ(form->serverChoice.itemIndex(), -1) << c.what;
        EXPECT_EQ(form->serverChoice.text(), "Beta") << c.what;
        expectTarget("10.0.0.22", "26022", c.what);
    }
}
