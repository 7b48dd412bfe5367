#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include "base/Failure.h"
#include "base/IntegerText.h"
#include "support/PaintRecorder.h"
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

// Long replies: the scrollback keeps as many of the newest lines as fit in
// its memory bound, whole and in order, and the newest one however long.
TEST(MemoControl, ScrollbackIsBoundedByItsMemoryToo) {
    QWidget window;
    ui::Memo scrollback(&window, "Memo2", {0, 0, 200, 100}, ui::Memo::ScrollBars::Vertical,
                        ui::Memo::Kept::Scrollback);
    const auto reply = [](int i) { return IntToText(i) + "|" + Text(9990, 'r'); };
    constexpr int kAppended = 200;  // some 4 MB of replies
    for (int i = 0; i < kAppended; ++i) {
        scrollback.appendLine(reply(i));
        ASSERT_LE(scrollback.heldBytes(), ui::Memo::kScrollbackBytes) << i;
    }
    const std::vector<Text> kept = scrollback.lines();
    ASSERT_GT(kept.size(), 10u);
    ASSERT_LT(kept.size(), 100u) << "long replies are bounded long before the line bound";
    for (std::size_t k = 0; k < kept.size(); ++k) {
        EXPECT_EQ(kept[k], reply(kAppended - static_cast<int>(kept.size()) + static_cast<int>(k)))
            << "the newest lines, whole and in order";
    }
    // One more line than the bound frees exactly what it needs.
    scrollback.appendLine("short");
    EXPECT_EQ(scrollback.lines().back(), "short");
    EXPECT_GE(scrollback.lineCount(), static_cast<int>(kept.size()));

    const Text huge(ui::Memo::kScrollbackBytes, 'h');
    scrollback.appendLine(huge);
    ASSERT_EQ(scrollback.lineCount(), 1);
    EXPECT_EQ(scrollback.line(0), huge) << "the newest line stays whole";
    scrollback.appendLine("after");
    EXPECT_EQ(scrollback.lines(), std::vector<Text>{"after"});
}

// Setting the lines leaves the box as clearing it and appending each line
// would, whatever it held: the same text, the caret at the end with nothing
// selected, the view at the end, nothing to undo.
TEST(MemoControl, SetLinesLeavesWhatClearingAndAppendingLeave) {
    struct Case {
        const char* why;
        Text before;  // the box's text, as the program or the user left it
        std::vector<Text> lines;
    };
    const std::vector<Text> info = {"Info o serwerze:", "", "Nazwa: x", "Czas na mapie: 17:05"};
    const Case cases[] = {
        {"the same lines", "Info o serwerze:\n\nNazwa: x\nCzas na mapie: 17:05\n", info},
        {"one line changes", "Info o serwerze:\n\nNazwa: x\nCzas na mapie: 17:04\n", info},
        {"an empty line fills and a full one empties",
         "Info o serwerze:\nNazwa: x\n\nCzas na mapie: 17:05\n", info},
        {"from an empty box", "", info},
        {"fewer lines than the box holds", "a\nb\nc\nd\ne\nf\ng\n", info},
        {"more lines than the box holds", "Info o serwerze:\n", info},
        {"a failure noted after the last lines",
         "Info o serwerze:\n\nNazwa: x\nCzas na mapie: 17:05\nBlad\n", info},
        {"text typed without a final break", "Info o serwerze:\n\nNazwa: x\nCzas", info},
        {"a line with CR LF in it makes two", "a\nb\n", {"a\r\nb", "c\nd", kOddBytes}},
        {"no lines at all", "a\nb\n", {}},
        {"only an empty line", "a\n", {""}},
    };
    QWidget window;
    window.resize(300, 200);
    window.show();
    for (const Case& c : cases) {
        ui::Memo appended(&window, "Memo1", {0, 0, 120, 40}, ui::Memo::ScrollBars::None,
                          ui::Memo::Kept::Scrollback);
        ui::Memo set(&window, "Memo1", {150, 0, 120, 40}, ui::Memo::ScrollBars::None,
                     ui::Memo::Kept::Scrollback);
        for (ui::Memo* memo : {&appended, &set}) {
            memo->setText(c.before);
            // A caret and a selection of the user's somewhere in the box.
            QTextCursor selection = memo->edit()->textCursor();
            selection.setPosition(0);
            selection.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            memo->edit()->setTextCursor(selection);
        }
        appended.clear();
        for (const Text& line : c.lines) {
            appended.appendLine(line);
        }
        set.setLines(c.lines);
        EXPECT_EQ(set.text(), appended.text()) << c.why;
        EXPECT_EQ(set.lines(), appended.lines()) << c.why;
        const QTextCursor caret = set.edit()->textCursor();
        EXPECT_EQ(caret.position(), appended.edit()->textCursor().position()) << c.why;
        EXPECT_FALSE(caret.hasSelection()) << c.why;
        EXPECT_EQ(set.edit()->verticalScrollBar()->value(),
                  appended.edit()->verticalScrollBar()->value())
            << c.why;
    }
    // A box that keeps everything (the user's) has an undo history.
    ui::Memo typed(&window, "Memo3", {0, 0, 120, 40}, ui::Memo::ScrollBars::None,
                   ui::Memo::Kept::Everything);
    typed.edit()->setFocus();
    QTest::keyClicks(typed.edit(), QStringLiteral("sv listmaps"));
    ASSERT_TRUE(typed.edit()->document()->isUndoAvailable());
    typed.setLines({"sv listmaps", "sv kick 1"});
    EXPECT_FALSE(typed.edit()->document()->isUndoAvailable());
    EXPECT_TRUE(typed.edit()->document()->isUndoRedoEnabled());
    EXPECT_EQ(typed.lines(), (std::vector<Text>{"sv listmaps", "sv kick 1"}));
}

// Lines set again repaint only where their text changed: nothing for the
// same lines, the changed line alone for one of them, however it changed.
TEST(MemoControl, SetLinesRepaintsOnlyTheLinesThatChange) {
    struct Case {
        const char* why;
        Text line;  // the line that replaces "Czas na mapie: 17:05"
    };
    const Case cases[] = {
        {"its last character", "Czas na mapie: 17:02"},
        {"shorter", "Czas na mapie: 9:59"},
        {"longer", "Czas na mapie: 123:45"},
        {"emptied", ""},
        {"nothing in common", "Koniec"},
    };
    const std::vector<Text> before = {
        "Info o serwerze:",     "",      "Nazwa: x", "Port: 26001", "Nazwa mapy: Ta",
        "Czas na mapie: 17:05", "Koniec"};
    QWidget window;
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Case& c : cases) {
        ui::Memo memo(&window, "Memo1", {0, 0, 194, 195}, ui::Memo::ScrollBars::None,
                      ui::Memo::Kept::Scrollback);
        memo.widget()->show();
        memo.setLines(before);
        FinishPainting();
        PaintRecorder paints(memo.edit()->viewport());
        memo.setLines(before);
        FinishPainting();
        EXPECT_TRUE(paints.painted().isEmpty()) << "the same lines again";

        std::vector<Text> after = before;
        after[5] = c.line;
        memo.setLines(after);
        FinishPainting();
        EXPECT_EQ(memo.lines(), after) << c.why;
        const QRect line =
            memo.edit()->cursorRect(QTextCursor(memo.edit()->document()->findBlockByNumber(5)));
        const QRect painted = paints.painted().boundingRect();
        EXPECT_TRUE(painted.contains(line.center())) << c.why;
        EXPECT_LT(painted.height(), 2 * line.height()) << c.why << ": no other line";
    }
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
