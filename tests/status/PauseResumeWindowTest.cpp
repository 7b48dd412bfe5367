// Pausing and resuming the poll with the pause button, by the user's own
// means: the button's click.
#include <QPushButton>

#include "support/PollFixture.h"

namespace {

// click() presses the real button, and the two predicates read the outcome from the timer and the
// caption together. polling() and paused() are not opposites: when the timer and the caption
// disagree, both are false and either expectation fails.
class PauseResume : public PollFixture {
protected:
    void click() { form->pauseButton.button()->click(); }
    bool polling() const {
        return form->pollTimer.enabled() && form->pollTimer.isCounting() &&
               form->pauseButton.caption() == "Pauza";
    }
    bool paused() const {
        return !form->pollTimer.enabled() && !form->pollTimer.isCounting() &&
               form->pauseButton.caption() == "Start";
    }
};

}  // namespace

TEST_F(PauseResume, ClickWhilePollingPausesAndChangesNothingElse) {
    // The accepted reply fills the memo and sets the 3000 ms interval, giving the pause something
    // to disturb. The count is set afterwards because an accepted reply puts it back to 0.
    tickWith(StatusReplyBuilder().build());
    state.failureCount = 3;
    const std::vector<Text> lines = memo();
    channel->clearSent();
    click();
    EXPECT_TRUE(paused());
    EXPECT_EQ(form->pollTimer.interval(), 3000u);
    EXPECT_EQ(state.failureCount, 3);
    EXPECT_EQ(memo(), lines);
    EXPECT_TRUE(channel->sent().empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PauseResume, ResumeNeedsSomeTextInTheServerChoice) {
    struct Case {
        Text comboText;
        bool resumes;
    };
    // Only the empty text is refused. A single blank counts as text, and the text need not name a
    // listed server.
    const Case cases[] = {{"", false}, {" ", true}, {"names no server", true}, {"Beta", true}};
    for (const Case& c : cases) {
        // Every case begins with a fresh window, so the box shown for the empty text does not
        // count against the cases that resume.
        reopen();
        tick();
        click();
        ASSERT_TRUE(paused());
        form->serverChoice.setText(c.comboText);
        state.failureCount = 2;
        click();
        EXPECT_EQ(dialogs.messages(),
                  c.resumes ? std::vector<Text>{} : std::vector<Text>{kChooseServer})
            << c.comboText;
        EXPECT_EQ(c.resumes ? polling() : paused(), true) << c.comboText;
        EXPECT_EQ(form->pollTimer.interval(), 3000u);
        EXPECT_EQ(state.failureCount, 2);
        EXPECT_TRUE(memo().empty());
        if (c.resumes) {
            // The target is what the target fields hold, not the typed text.
            tick();
            // Even "Beta" leaves the query going to the address from the opening, because setting
            // the text here chooses no server.
            EXPECT_EQ(channel->sent().back().host, "10.0.0.1") << c.comboText;
        }
    }
}
