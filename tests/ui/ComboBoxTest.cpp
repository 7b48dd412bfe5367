/*
 * Checks how the combo box keeps its text, its chosen index and its change event in step. The
 * fixture records the index at each change event, so a test can tell what the program did, which
 * must stay silent, from what the user did by picking, arrow keys or typing. User actions go
 * through the underlying Qt widget, program actions through the control's own methods. An index of
 * -1 means that no item is chosen, whatever the text says.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "ui/ComboBox.h"

namespace {

struct ComboFixture : testing::Test {
    ComboFixture() : combo(&window, "combo", {0, 0, 194, 22}, "Wybierz serwer") {
        combo.setOnChange([this] { changes.push_back(combo.itemIndex()); });
        window.show();
    }
    // Beta and Bravo share their first letter, so that typing has to narrow the choice. The last
    // name starts with a byte that has no letter in the code page and must still read back
    // unchanged.
    void fill() {
        for (const char* name : {"Alfa", "Beta", "Bravo", "\x81odd"}) {
            combo.addItem(name);
        }
    }
    QLineEdit* edit() { return combo.comboBox()->lineEdit(); }

    // Declared before the combo, which is built with it as parent and has to be destroyed first.
    QWidget window;
    ui::ComboBox combo;
    std::vector<int> changes;
};

}  // namespace

TEST_F(ComboFixture, ProgramAddsAndSelectsWithoutAChangeEvent) {
    fill();
    EXPECT_EQ(combo.text(), "Wybierz serwer") << "the first item must not take over the text";
    EXPECT_EQ(combo.itemIndex(), -1);
    combo.setItemIndex(3);
    EXPECT_EQ(combo.text(), "\x81odd");
    combo.setItemIndex(0);
    EXPECT_EQ(combo.text(), "Alfa");
    EXPECT_TRUE(changes.empty());
}

// Deleting index 1 leaves Alfa, Bravo and the odd name. Index 2 is then the odd name, and once
// Alfa goes the same item is found at 1.
TEST_F(ComboFixture, DeletingTheChosenItemKeepsItsTextAndSelectsNothing) {
    fill();
    combo.setItemIndex(1);
    combo.deleteItem(1);
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemIndex(), -1);
    EXPECT_EQ(combo.text(), "Beta");
    EXPECT_TRUE(changes.empty());
    // An item before the chosen one moves the choice down with it.
    combo.setItemIndex(2);
    combo.deleteItem(0);
    EXPECT_EQ(combo.itemIndex(), 1);
    EXPECT_EQ(combo.text(), "\x81odd");
}

TEST_F(ComboFixture, PickingFromTheListRaisesTheChangeWithThatItem) {
    fill();
    combo.setItemIndex(0);
    // Qt sends activated() for a user's pick, also when the same item is picked again. Emitting it
    // by hand doesn't move Qt's own index, so the control has to take the item from the signal and
    // filter out the repeat itself.
    Q_EMIT combo.comboBox()->activated(2);
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_EQ(combo.text(), "Bravo");
    Q_EMIT combo.comboBox()->activated(2);
    EXPECT_EQ(changes, std::vector<int>{2}) << "the same item again is no change";
}

TEST_F(ComboFixture, ArrowKeysMoveTheChoice) {
    fill();
    combo.setItemIndex(0);
    combo.comboBox()->setFocus();
    QTest::keyClick(combo.comboBox(), Qt::Key_Down);
    EXPECT_EQ(changes, std::vector<int>{1});
    EXPECT_EQ(combo.text(), "Beta");
}

// "b" replaces the selected text and completes to Beta, the first match in the list. "R" then
// replaces the completed part, and the match is Bravo, shown in the item's own spelling rather
// than as "bR".
TEST_F(ComboFixture, TypingCompletesCaseInsensitivelyAndSelectsTheItem) {
    fill();
    combo.setItemIndex(0);
    edit()->selectAll();
    QTest::keyClicks(edit(), QStringLiteral("b"));
    EXPECT_EQ(combo.text(), "Beta");
    EXPECT_EQ(combo.itemIndex(), 1);
    QTest::keyClicks(edit(), QStringLiteral("R"));
    EXPECT_EQ(combo.text(), "Bravo");
    EXPECT_EQ(changes, (std::vector<int>{1, 2}));
}

TEST_F(ComboFixture, TextBeginningNoNameAndBackspaceSelectNothing) {
    fill();
    combo.setItemIndex(0);
    edit()->selectAll();
    QTest::keyClicks(edit(), QStringLiteral("xyz"));
    EXPECT_EQ(combo.itemIndex(), -1);
    EXPECT_EQ(combo.text(), "xyz");
    edit()->selectAll();
    QTest::keyClicks(edit(), QStringLiteral("a"));
    EXPECT_EQ(combo.itemIndex(), 0);
    QTest::keyClick(edit(), Qt::Key_Backspace);
    EXPECT_EQ(combo.itemIndex(), -1);
    // One event for each key: x, y and z each report -1 although nothing was chosen after the
    // first, then "a" reports 0. Backspace reports -1, because deleting drops the choice instead
    // of completing the text again.
    EXPECT_EQ(changes, (std::vector<int>{-1, -1, -1, 0, -1}));
}

TEST_F(ComboFixture, EnterNeverAddsTheTypedText) {
    fill();
    edit()->selectAll();
    QTest::keyClicks(edit(), QStringLiteral("nowy"));
    // An editable Qt combo box inserts the typed text on Enter by default, so both the control's
    // count and the Qt widget's must still be 4.
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.comboBox()->count(), 4);
}
