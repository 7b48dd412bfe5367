/*
 * Drives a string grid in a real, exposed window with mouse, key, menu and tooltip events, and
 * checks its stored cells, its selection and what it repaints. Positions are in grid terms, column
 * first: row 0 holds the titles shown by the header, so grid row r is row r - 1 of the view's
 * model. Selections pass through a handler that records them and may refuse them. The repaint
 * tests first let pending painting finish, then record, write inside an UpdateGuard, and look
 * again after the guard is gone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <functional>

#include "base/IntegerText.h"
#include "support/PaintRecorder.h"
#include "ui/PopupMenu.h"
#include "ui/QtText.h"
#include "ui/StringGrid.h"

namespace {

// The grid has 7 columns and 30 rows, the title row included, and starts with (0, 1) as its
// current cell. The window is declared first so that it outlives the menu and the grid built on
// it.
struct GridFixture : testing::Test {
    GridFixture()
        : menu(&window, "p"),
          item(menu, "Kopiujdoschowka1", ""),
          grid(&window, "t", {0, 0, 623, 198}, {7, 30, 1, 85, 15}) {
        grid.setPopupMenu(&menu);
        grid.setOnSelectCell([this](int col, int row, bool& can) {
            events.emplace_back(col, row);
            can = allow;
        });
        window.resize(700, 300);
        window.show();
        // Cell positions and paint events can be relied on only once the window is exposed. This
        // is an EXPECT because an ASSERT returns from its function, which does not compile in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // A test may end with the popup menu still open, as the one that opens it over the header
    // does.
    ~GridFixture() override { menu.menu()->hide(); }

    QWidget* viewport() { return grid.view()->viewport(); }
    // The centre of the cell at (col, row) in grid terms.
    QPoint cellCentre(int col, int row) {
        // Row 0 has no model index, so this works for rows from 1 on; grid row 1 is model row 0.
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
    // The handler's answer to a selection; a test sets it to false before the click to have the
    // move refused.
    bool allow = true;
};

// Gives each cell a text of its own, "4/3" for column 4 of row 3, so that a text in the wrong cell
// shows.
Text CellText(int col, int row) {
    return IntToText(col) + "/" + IntToText(row);
}

}  // namespace

// Row 45 lies beyond the 30 rows, yet its text is kept; row 100 was never written and reads as
// empty. The model counts 29 rows, as the titles are left to the header.
TEST_F(GridFixture, CellsAreStoredAtAnyRowAndShownBelowTheRowCount) {
    grid.setCell(1, 0, "Nick");
    grid.setCell(1, 1,
                 "\x81"
                 "Gracz");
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

// A batch repaints, at its end, only the cells whose text then differs from
// the one they had at its start, however often it wrote them in between.
TEST_F(GridFixture, BatchRepaintsOnlyTheCellsThatChanged) {
    struct Case {
        const char* why;
        std::function<void()> writes;
        int col;  // the one cell to repaint, or -1 for none
        int row;
    };
    const Case cases[] = {
        {"cleared and written again, one cell otherwise",
         [this] {
             for (int r = 1; r < 6; ++r) {
                 for (int c = 0; c < 7; ++c) {
                     grid.setCell(c, r, "");
                 }
             }
             // All 35 cells were just emptied and now get their old texts back, except that (4, 3)
             // turns from "4/3" into "99". Only that one may repaint.
             for (int r = 1; r < 6; ++r) {
                 for (int c = 0; c < 7; ++c) {
                     grid.setCell(c, r, r == 3 && c == 4 ? Text("99") : CellText(c, r));
                 }
             }
         },
         4, 3},
        {"a cell changed and changed back",
         [this] {
             grid.setCell(2, 2, "other");
             grid.setCell(2, 2, CellText(2, 2));
         },
         -1, -1},
        {"a row beyond the row count", [this] { grid.setCell(1, 40, "hidden"); }, -1, -1},
        {"an empty cell written", [this] { grid.setCell(5, 7, "new"); }, 5, 7},
        {"a filled cell emptied", [this] { grid.setCell(0, 1, ""); }, 0, 1},
    };
    for (const Case& c : cases) {
        for (int r = 1; r < 6; ++r) {
            for (int col = 0; col < 7; ++col) {
                grid.setCell(col, r, CellText(col, r));
            }
        }
        // One of the cases fills this cell, so it is emptied again along with the refill above.
        // That painting has to finish before the recorders start, or it would count as the
        // batch's.
        grid.setCell(5, 7, "");
        FinishPainting();
        PaintRecorder cells(viewport());
        PaintRecorder header(grid.view()->horizontalHeader()->viewport());
        {
            ui::StringGrid::UpdateGuard batch(grid);
            c.writes();
            // Painting is forced while the guard still lives, which shows that the writes are held
            // back and not merely waiting for the event loop.
            FinishPainting();
            EXPECT_TRUE(cells.painted().isEmpty()) << c.why << ": nothing before the end";
        }
        FinishPainting();
        EXPECT_TRUE(header.painted().isEmpty()) << c.why;
        if (c.col < 0) {
            EXPECT_TRUE(cells.painted().isEmpty()) << c.why;
            continue;
        }
        const QRect cell = grid.view()->visualRect(grid.view()->model()->index(c.row - 1, c.col));
        EXPECT_TRUE(cells.painted().contains(cell.center())) << c.why;
        EXPECT_TRUE((cells.painted() - cell).isEmpty()) << c.why << ": that cell only";
    }
}

TEST_F(GridFixture, BatchRepaintsTheHeaderOnlyWhenATitleChanged) {
    grid.setCell(1, 0, "Nick");
    FinishPainting();
    PaintRecorder header(grid.view()->horizontalHeader()->viewport());
    {
        ui::StringGrid::UpdateGuard batch(grid);
        grid.setCell(1, 0, "");
        grid.setCell(1, 0, "Nick");
    }
    FinishPainting();
    EXPECT_TRUE(header.painted().isEmpty()) << "the same title again";
    {
        ui::StringGrid::UpdateGuard batch(grid);
        grid.setCell(1, 0, "Gracz");
    }
    FinishPainting();
    EXPECT_FALSE(header.painted().isEmpty());
    EXPECT_EQ(grid.view()->model()->headerData(1, Qt::Horizontal), QStringLiteral("Gracz"));
}

TEST_F(GridFixture, LeftPressSelectsBeforeTheMoveAlsoOnTheCurrentCell) {
    EXPECT_EQ(grid.col(), 0);
    EXPECT_EQ(grid.row(), 1);
    // This handler leaves its bool alone and the move still happens, so a selection is allowed
    // unless refused. It is replaced before the second click, when the current column is already 3
    // and the check for 0 would fail.
    grid.setOnSelectCell([this](int col, int row, bool&) {
        events.emplace_back(col, row);
        EXPECT_EQ(grid.col(), 0) << "the event comes before the move";
    });
    click(3, 2);
    grid.setOnSelectCell([this](int col, int row, bool&) { events.emplace_back(col, row); });
    click(3, 2);
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{3, 2}, {3, 2}}));
    EXPECT_EQ(grid.col(), 3);
    EXPECT_EQ(grid.row(), 2);
}

// From (0, 1) the path is down to (0, 2), right to (1, 2) and up to (1, 1). Shift with an arrow
// key moves the current cell, unlike Shift with a click.
TEST_F(GridFixture, KeysThatMoveTheCurrentCellRaiseTheEvent) {
    grid.view()->setFocus();
    QTest::keyClick(grid.view(), Qt::Key_Down);
    QTest::keyClick(grid.view(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(grid.view(), Qt::Key_Up);
    QTest::keyClick(grid.view(), Qt::Key_Up);  // row 1 is the first: no move
    QTest::keyClick(grid.view(), Qt::Key_A);   // letters do not jump to cells
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {1, 1}}));
}

TEST_F(GridFixture, RightPressShiftClickAndDragSelectNothing) {
    click(2, 3, Qt::RightButton);
    menu.menu()->hide();
    click(4, 5, Qt::LeftButton, Qt::ShiftModifier);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    // The move is built by hand to say that the left button is held: a move event names no button
    // of its own, only those that are down.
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
    // Hidden in between, or the second check would pass on the menu opened by the first.
    menu.menu()->hide();
    QHeaderView* header = grid.view()->horizontalHeader();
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
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;&amp;nick&lt;/b&gt;")));

    grid.setHint("");
    QApplication::sendEvent(viewport(), &help);
    // Qt takes a tooltip down after a short delay, so its end is waited for and not checked at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}
