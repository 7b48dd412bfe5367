/*
 * Drives a grid control in a shown window with made-up mouse, key, menu and tooltip events, then
 * checks what it stores, displays and reports. The fixture's selection handler appends (col, row)
 * to a list and answers with a flag the test can change, so a test acts first and then compares
 * the list and the current cell. Grid rows count the header as row 0, while the Qt model starts
 * below it: grid row 1 is model row 0. Cell positions come from the view's layout, so the window
 * must be on screen before a click is aimed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include "ui/PopupMenu.h"
#include "ui/QtText.h"
#include "ui/StringGrid.h"

namespace {

// The window is declared first and so destroyed last, after the grid, item and menu that were
// built on it.
struct GridFixture : testing::Test {
    GridFixture()
        : menu(&window, "p"),
          item(menu, "Kopiujdoschowka1", ""),
          grid(&window, "t", {0, 0, 623, 198}, {7, 30, 1, 85, 15}) {
        grid.setPopupMenu(&menu);
        grid.setOnSelectCell([this](int col, int row, bool& can) {
            events.emplace_back(col, row);
            // Read at the time of the event, so a test can set `allow` to false after the fixture
            // is built and have the next selection refused.
            can = allow;
        });
        window.resize(700, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // A test may end with the menu open, and an open popup would take the mouse input meant for
    // the next test.
    ~GridFixture() override { menu.menu()->hide(); }

    QWidget* viewport() { return grid.view()->viewport(); }
    // The centre of the cell at (col, row) in grid terms.
    QPoint cellCentre(int col, int row) {
        // Row 1 becomes model row 0. Row 0, the header, would give an invalid index and an empty
        // rectangle, so this works for data cells alone.
        const QModelIndex at = grid.view()->model()->index(row - 1, col);
        return grid.view()->visualRect(at).center();
    }
    void click(int col, int row, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(viewport(), button, modifiers, cellCentre(col, row));
    }

    QWidget window;
    ui::PopupMenu menu;
    ui::MenuItem item;
    ui::StringGrid grid;
    std::vector<std::pair<int, int>> events;
    bool allow = true;
};

}  // namespace

TEST_F(GridFixture, CellsAreStoredAtAnyRowAndShownBelowTheRowCount) {
    grid.setCell(1, 0, "Nick");
    grid.setCell(1, 1,
                 "\x81"
                 "Gracz");
    // Row 45 lies past the 30 rows of the layout, yet the text is kept. The model still reports 29
    // rows: 30 less the header.
    grid.setCell(2, 45, "hidden");
    EXPECT_EQ(grid.cell(1, 1),
              "\x81"
              "Gracz");
    EXPECT_EQ(grid.cell(2, 45), "hidden");
    EXPECT_EQ(grid.cell(6, 100), "");
    EXPECT_EQ(grid.view()->model()->rowCount(), 29);
    EXPECT_EQ(grid.view()->model()->headerData(1, Qt::Horizontal), QStringLiteral("Nick"));
    EXPECT_EQ(grid.view()->model()->index(0, 1).data(), ui::ToQt("\x81"
                                                                 "Gracz"));
    {
        ui::StringGrid::UpdateGuard batch(grid);
        grid.setCell(1, 1, "");
    }
    EXPECT_EQ(grid.cell(1, 1), "");
}

TEST_F(GridFixture, LeftPressSelectsBeforeTheMoveAlsoOnTheCurrentCell) {
    EXPECT_EQ(grid.col(), 0);
    EXPECT_EQ(grid.row(), 1);
    // Neither handler in this test touches the bool, and the cell moves all the same, so the flag
    // has to arrive as true.
    grid.setOnSelectCell([this](int col, int row, bool&) {
        events.emplace_back(col, row);
        EXPECT_EQ(grid.col(), 0) << "the event comes before the move";
    });
    click(3, 2);
    // The current cell is now (3, 2), so the column 0 check of the first handler would fail on the
    // second press.
    grid.setOnSelectCell([this](int col, int row, bool&) { events.emplace_back(col, row); });
    click(3, 2);
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{3, 2}, {3, 2}}));
    EXPECT_EQ(grid.col(), 3);
    EXPECT_EQ(grid.row(), 2);
}

TEST_F(GridFixture, KeysThatMoveTheCurrentCellRaiseTheEvent) {
    grid.view()->setFocus();
    QTest::keyClick(grid.view(), Qt::Key_Down);
    QTest::keyClick(grid.view(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(grid.view(), Qt::Key_Up);
    QTest::keyClick(grid.view(), Qt::Key_Up);  // row 1 is the first: no move
    QTest::keyClick(grid.view(), Qt::Key_A);   // letters do not jump to cells
    // From (0, 1), Down gives (0, 2), Shift+Right gives (1, 2) and Up gives (1, 1). Five keys make
    // three events, because the last Up and the letter change nothing.
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {1, 1}}));
}

TEST_F(GridFixture, RightPressShiftClickAndDragSelectNothing) {
    click(2, 3, Qt::RightButton);
    // The right press may have opened the menu, which would swallow the clicks that follow.
    menu.menu()->hide();
    click(4, 5, Qt::LeftButton, Qt::ShiftModifier);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    // A move has no button of its own, but the left one is in the held set; that makes it a drag.
    // The one event expected comes from the press at (1, 1).
    QMouseEvent move(QEvent::MouseMove, cellCentre(5, 4), viewport()->mapToGlobal(cellCentre(5, 4)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &move);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, cellCentre(5, 4));
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(grid.col(), 1);
    EXPECT_EQ(grid.row(), 1) << "the current cell stays where the range began";
}

TEST_F(GridFixture, HeaderRowIsNeverSelected) {
    QHeaderView* header = grid.view()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, 5));
    EXPECT_TRUE(events.empty());
}

TEST_F(GridFixture, RefusedSelectionKeepsTheCurrentCell) {
    allow = false;
    click(2, 2);
    EXPECT_EQ(grid.col(), 0);
    EXPECT_EQ(grid.row(), 1);
}

TEST_F(GridFixture, RightPressOpensThePopupMenuOverCellsAndHeader) {
    QContextMenuEvent overCell(QContextMenuEvent::Mouse, cellCentre(1, 1),
                               viewport()->mapToGlobal(cellCentre(1, 1)));
    QApplication::sendEvent(viewport(), &overCell);
    EXPECT_TRUE(menu.menu()->isVisible());
    // Hidden again so that the second visibility check proves a second opening.
    menu.menu()->hide();
    QHeaderView* header = grid.view()->horizontalHeader();
    // The header reaches the menu by its own signal, not through the viewport's context menu
    // event.
    Q_EMIT header->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(menu.menu()->isVisible());
}

TEST_F(GridFixture, HintShowsTheWholeTextAsPlainTextOnlyWhenSwitchedOn) {
    const QPoint at = cellCentre(2, 2);
    QHelpEvent help(QEvent::ToolTip, at, viewport()->mapToGlobal(at));
    grid.setHint("<b>&nick</b>");
    QApplication::sendEvent(viewport(), &help);
    EXPECT_FALSE(QToolTip::isVisible()) << "the switch is off at first";

    grid.setShowHint(true);
    QApplication::sendEvent(viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    // QToolTip guesses whether a text is rich, so '<', '>' and '&' have to be escaped to show
    // literally. The check uses contains() and leaves room for markup around the text.
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;&amp;nick&lt;/b&gt;")));

    grid.setHint("");
    QApplication::sendEvent(viewport(), &help);
    // Qt takes a tooltip down after a short delay, so the test waits instead of checking at once.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}
