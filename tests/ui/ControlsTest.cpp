/*
 * Checks the thin controls laid over Qt widgets: line edit, label, memo, button, check box and
 * menu item, together with the text conversion they rest on. The program's texts are single bytes
 * in Windows-1250 while Qt holds Unicode, so many of the tests set bytes through the control, look
 * at the Qt widget, and read the bytes back. The others pin down what counts as a line in a memo
 * and which actions raise a click event.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QWidget>

#include "base/Failure.h"
#include "base/IntegerText.h"
#include "support/ScriptedDialogs.h"
#include "ui/Controls.h"
#include "ui/PopupMenu.h"
#include "ui/QtText.h"

namespace {
// Bytes the code page has no letter for, and Polish letters.
const Text kOddBytes = "\x81\x83\x88\x90\x98";
const Text kPolish = "\xb9\xe6\xea\xb3\xf1\xf3\x9c\x9f\xbf";  // ąćęłńóśźż
}  // namespace

TEST(QtText, EveryByteSurvivesTheRoundTripAndOtherCharactersBecomeQuestionMarks) {
    Text all;
    // Starts at 1, so the zero byte is not part of the promise.
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(ui::FromQt(ui::ToQt(all)), all);
    EXPECT_EQ(ui::ToQt(kPolish), QString::fromUtf8("ąćęłńóśźż"));
    // Only the euro sign has a place in the code page, at 0x80. The emoji takes two UTF-16 units
    // in the QString but must become a single question mark.
    EXPECT_EQ(ui::FromQt(QString::fromUtf8("Ω€ж😀")), "?\x80??");
}

TEST(LineEditControl, KeepsTheBytesTheProgramSetUntilTheUserEdits) {
    QWidget window;
    ui::LineEdit edit(&window, "Edit1", {0, 0, 100, 22}, kOddBytes + kPolish);
    EXPECT_EQ(edit.text(), kOddBytes + kPolish);
    // Line breaks and tabs come back as they were set, so text() can't simply be read from what
    // the one-line widget displays.
    edit.setText("\t \r\n");
    EXPECT_EQ(edit.text(), "\t \r\n");
    // Changing the Qt widget directly plays the user's edit. From then on the widget's text
    // counts, and a letter outside the code page becomes "?".
    edit.lineEdit()->setText(QString::fromUtf8("żółw ж"));
    EXPECT_EQ(edit.text(), PL("żółw ") + "?");
}

TEST(LineEditControl, PasswordShowsAStarForEveryCharacter) {
    QWidget window;
    ui::LineEdit edit(&window, "Edit6", {0, 0, 100, 22}, "");
    edit.setPasswordChar('*');
    QLineEdit* qt = edit.lineEdit();
    EXPECT_EQ(qt->echoMode(), QLineEdit::Password);
    // Qt takes the masking character from the widget's style, so that is where the star has to be
    // found. text() still returns what was typed.
    EXPECT_EQ(qt->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, qt), '*');
    QTest::keyClicks(qt, QStringLiteral("tajne"));
    EXPECT_EQ(edit.text(), "tajne");
}

TEST(LabelControl, ShowsNetworkTextAsPlainTextAndSizesItself) {
    QWidget window;
    ui::Label label(&window, "Label1", {0, 0, 16, 14}, "IGI");
    label.setCaption("<b>IGI</b> - liczba wygranych rund: 3");
    auto* qt = qobject_cast<QLabel*>(label.widget());
    // By default QLabel guesses whether a text is rich text and would swallow the tags. Plain text
    // keeps them visible.
    EXPECT_EQ(qt->textFormat(), Qt::PlainText);
    EXPECT_EQ(qt->text(), QStringLiteral("<b>IGI</b> - liczba wygranych rund: 3"));
    // The label was made 16 px wide, so a width above 100 shows that it grew with its caption.
    EXPECT_GT(qt->width(), 100);
    EXPECT_EQ(label.caption(), "<b>IGI</b> - liczba wygranych rund: 3");
}

TEST(MemoControl, AppendedLinesCountAndReadBack) {
    QWidget window;
    ui::Memo memo(&window, "Memo2", {0, 0, 200, 100}, ui::Memo::ScrollBars::Vertical,
                  ui::Memo::Kept::Everything);
    // Qt's document has one empty block even when nothing was written, yet the memo must report 0
    // lines. An appended empty line does count, which gives 3 below.
    EXPECT_EQ(memo.lineCount(), 0);
    memo.appendLine("");
    memo.appendLine("Zalogowany");
    memo.appendLine(kOddBytes);
    EXPECT_EQ(memo.lineCount(), 3);
    EXPECT_EQ(memo.lines(), (std::vector<Text>{"", "Zalogowany", kOddBytes}));
    EXPECT_EQ(memo.line(1), "Zalogowany");
    memo.clear();
    EXPECT_EQ(memo.lineCount(), 0);
    // Only CR LF breaks a line; a bare LF or CR (replies often end with one)
    // shows as a blank instead of an empty line.
    memo.appendLine("a\r\nb");
    memo.appendLine("listed\n");
    memo.appendLine("x\ry");
    EXPECT_EQ(memo.lines(), (std::vector<Text>{"a", "b", "listed ", "x y"}));
    memo.clear();
    // Text typed without a final line break: the next line starts anew.
    memo.setText("kick 1");
    memo.appendLine("x");
    EXPECT_EQ(memo.lines(), (std::vector<Text>{"kick 1", "x"}));
}

TEST(MemoControl, LinesAreHardLinesWhateverTheWrapping) {
    QWidget window;
    ui::Memo memo(&window, "Memo3", {0, 0, 60, 100}, ui::Memo::ScrollBars::None,
                  ui::Memo::Kept::Everything);
    // Shown so that the text is really laid out: 300 letters wrap many times in 60 px but must
    // read back as one line. In setText() a bare LF does break lines, unlike in appendLine(), and
    // the final one adds no empty line.
    window.show();
    const Text longCommand(300, 'k');
    memo.setText(longCommand + "\n\nsv listmaps\n");
    EXPECT_EQ(memo.lines(), (std::vector<Text>{longCommand, "", "sv listmaps"}));
}

// Output the program appends by itself keeps the newest lines, the same ones
// a box without the bound shows at its end, however many lines a reply
// brings at once.
TEST(MemoControl, ScrollbackKeepsTheNewestLinesOnly) {
    QWidget window;
    ui::Memo everything(&window, "Memo3", {0, 0, 200, 100}, ui::Memo::ScrollBars::None,
                        ui::Memo::Kept::Everything);
    ui::Memo scrollback(&window, "Memo2", {0, 0, 200, 100}, ui::Memo::ScrollBars::Vertical,
                        ui::Memo::Kept::Scrollback);
    constexpr int kBound = ui::Memo::kScrollbackLines;
    // A line, an empty one, and a reply of two lines in turn: a third more
    // lines than the bound.
    for (int i = 0; i < kBound; ++i) {
        // Three steps add four lines: for i = 0, 1, 2 these are "0", an empty line, and "a" with
        // "2".
        const Text line = i % 3 == 0 ? IntToText(i) : i % 3 == 1 ? Text() : "a\r\n" + IntToText(i);
        everything.appendLine(line);
        scrollback.appendLine(line);
    }
    for (int i = 0; i < 7; ++i) {
        everything.appendLine("reply " + IntToText(i) + "\r\nsecond line");
        scrollback.appendLine("reply " + IntToText(i) + "\r\nsecond line");
        const std::vector<Text> all = everything.lines();
        ASSERT_EQ(scrollback.lineCount(), kBound) << "after " << i + 1 << " more replies";
        // The unbounded memo got at least one line in each of the kBound steps above, so stepping
        // back kBound lines from its end stays inside the vector.
        EXPECT_EQ(scrollback.lines(), std::vector<Text>(all.end() - kBound, all.end()));
        EXPECT_EQ(scrollback.line(kBound - 1), "second line");
    }
    // One line per step and 14 from the seven replies make kBound + 14. The two-line steps push
    // the count above that.
    EXPECT_GT(everything.lineCount(), kBound + 14) << "the box without the bound keeps all";
}

TEST(ButtonAndCheckBox, ClickEventsComeFromClicksNotFromStateChanges) {
    ScriptedDialogs dialogs;
    QWidget window;
    ui::Button button(&window, "Button1", {0, 0, 80, 25}, "Help");
    ui::CheckBox box(&window, "CheckBox1", {0, 30, 200, 17}, "Powtarzaj", true);
    int clicks = 0;
    int boxClicks = 0;
    button.setOnClick([&] {
        ++clicks;
        // The exception must not travel out through Qt's event handling. The control catches it
        // and shows it as an error box, with a full stop added to the message.
        throw Failure("boom");
    });
    box.setOnClick([&] { ++boxClicks; });
    window.show();

    QTest::mouseClick(button.button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dialogs.errors(), std::vector<Text>{"boom."});

    // Two changes made by the program, ending at checked again, raise no click event. The mouse
    // click below then raises one and unchecks the box.
    box.setChecked(false);
    box.setChecked(true);
    EXPECT_EQ(boxClicks, 0);
    // The click is aimed near the left edge, at the indicator. The middle of a 200 px wide box may
    // lie beyond its short caption, where a click does nothing.
    QTest::mouseClick(box.checkBox(), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_EQ(boxClicks, 1);
    EXPECT_FALSE(box.checked());
}

TEST(MenuItemControl, CaptionIsShownAsItIsAndKeptByteForByte) {
    QWidget window;
    ui::PopupMenu menu(&window, "p");
    ui::MenuItem item(menu, "Kopiujdoschowka1", "");
    // Qt reads "&" in an action's text as a shortcut mark and a tab as the start of the key
    // column. The shown text therefore doubles the first and turns the second into a blank, while
    // caption() returns the bytes as they were set.
    const Text caption = "Tom & Jerry\t-" + kPolish;
    item.setCaption(caption);
    EXPECT_EQ(item.caption(), caption);
    EXPECT_EQ(item.action()->text(), ui::ToQt("Tom && Jerry -" + kPolish));
    EXPECT_FALSE(item.action()->isSeparator());
    // A lone dash stays an ordinary item that shows a dash and doesn't become a separator.
    item.setCaption("-");
    EXPECT_FALSE(item.action()->isSeparator());
    EXPECT_EQ(item.action()->text(), QStringLiteral("-"));
}
