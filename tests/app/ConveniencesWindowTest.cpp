// The conveniences on the real window: a selected cell's text offered in the
// popup menu and shown as its grid's hint, the copy to the clipboard, and the
// help message.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "base/Failure.h"
#include "support/ListFixture.h"
#include "support/StatusReplyBuilder.h"
#include "ui/Clipboard.h"

namespace {

// One selection's expected outcome: the menu caption and each grid's hint.
struct Offer {
    // The t fields come from igiGrid and the t2 fields from conspGrid. Hint text and hint switch
    // are kept apart because they can differ: an empty cell leaves an empty text with the switch
    // still on.
    Text caption;
    Text tHint;
    bool tShowsHint;
    Text t2Hint;
    bool t2ShowsHint;
};

// Drives the window with real Qt mouse, key, context menu and tool tip events, then compares the
// whole offer, so a gesture on one grid that wrongly touches the other grid's hint is caught too.
class Conveniences : public FormFixture {
protected:
    // The poll timer is switched off before the first wait, so cells change only where a test
    // changes them. The window has to be exposed because the tests aim at cell positions and look
    // for visible tips and menus. The text "before" lets a test tell an untouched clipboard from a
    // written one.
    Conveniences() {
        form->pollTimer.setEnabled(false);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    // Runs after the test body, when a clipboard object declared there is already destroyed, so
    // the installed pointer must not stay behind. A menu left open is hidden so that it does not
    // reach into the next test.
    ~Conveniences() override {
        form->cellMenu.menu()->hide();
        ui::Clipboard::install(nullptr);
    }

    // The centre of the cell at (col, row): grid row r is model row r - 1.
    static QPoint cellCentre(const ui::StringGrid& grid, int col, int row) {
        // For example (5, 9) asks for model row 8, column 5. Row 0 would give model row -1, an
        // invalid index, so the header cannot be reached this way. The point is in viewport
        // coordinates, which is why the events below go to the viewport and not to the view.
        QTableView* view = grid.view();
        return view->visualRect(view->model()->index(row - 1, col)).center();
    }
    static void click(const ui::StringGrid& grid, int col, int row,
                      Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(grid.view()->viewport(), button, modifiers, cellCentre(grid, col, row));
    }

    // The menu key or a right click over a cell: the context menu event.
    static void contextMenuOver(const ui::StringGrid& grid, int col, int row) {
        QWidget* viewport = grid.view()->viewport();
        const QPoint at = cellCentre(grid, col, row);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        // sendEvent delivers synchronously and takes no ownership, so the event can live on the
        // stack and its handlers have run on return.
        QApplication::sendEvent(viewport, &event);
    }

    Offer offer() const {
        // Filled by position: the order must follow the fields of Offer, since swapping the two
        // grids would still compile.
        return {form->cellTextItem.caption(), form->igiGrid.hint(), form->igiGrid.showHint(),
                form->conspGrid.hint(), form->conspGrid.showHint()};
    }
    // Each field has its own check, so a failure names both the field and the step, and the later
    // steps still run.
    void expectOffer(const Offer& expected, const char* step) const {
        const Offer now = offer();
        EXPECT_EQ(now.caption, expected.caption) << step;
        EXPECT_EQ(now.tHint, expected.tHint) << step;
        EXPECT_EQ(now.tShowsHint, expected.tShowsHint) << step;
        EXPECT_EQ(now.t2Hint, expected.t2Hint) << step;
        EXPECT_EQ(now.t2ShowsHint, expected.t2ShowsHint) << step;
    }

    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }

    // The tool tip a grid shows with the pointer resting at `at` of `over`;
    // empty when it shows none.
    static QString toolTipOver(QWidget* over, QPoint at) {
        QToolTip::hideText();  // hides after a delay
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); })) {
            // Reached when the old tip outlasts the wait. The marker is neither empty nor a hint
            // used here, so both kinds of check on the result fail instead of passing on a stale
            // tip.
            return QStringLiteral("<still visible>");
        }
        QHelpEvent help(QEvent::ToolTip, at, over->mapToGlobal(at));
        QApplication::sendEvent(over, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

}  // namespace

TEST_F(Conveniences, StartWithAnEmptyCaptionAndNoHints) {
    expectOffer({"", "", false, "", false}, "start");
    EXPECT_EQ(form->copyItem.caption(), "Kopiuj do schowka");
    EXPECT_TRUE(
        toolTipOver(form->igiGrid.view()->viewport(), cellCentre(form->igiGrid, 1, 1)).isEmpty());
}

TEST_F(Conveniences, ALeftClickOffersTheCellTextInTheMenuAndAsItsGridsHint) {
    form->igiGrid.setCell(0, 1, "3");
    form->igiGrid.setCell(1, 2, PL("Gżegżółka"));
    form->conspGrid.setCell(3, 1, "Tom & Jerry");
    form->conspGrid.setCell(6, 4, "10.1.2.3");
    struct Step {
        const char* name;
        ui::StringGrid* grid;
        int col;
        int row;
        Offer after;
    };
    const Step steps[] = {
        {"a nick in t", &form->igiGrid, 1, 2, {PL("Gżegżółka"), PL("Gżegżółka"), true, "", false}},
        {"a cell of t2 leaves t's hint",
         &form->conspGrid,
         3,
         1,
         {"Tom & Jerry", PL("Gżegżółka"), true, "Tom & Jerry", true}},
        {"the cell t started on", &form->igiGrid, 0, 1, {"3", "3", true, "Tom & Jerry", true}},
        {"the current cell again", &form->igiGrid, 0, 1, {"3", "3", true, "Tom & Jerry", true}},
        {"an address in t2", &form->conspGrid, 6, 4, {"10.1.2.3", "3", true, "10.1.2.3", true}},
        {"an empty cell keeps the hint switched on",
         &form->igiGrid,
         5,
         29,
         {"", "", true, "10.1.2.3", true}},
    };
    for (const Step& s : steps) {
        click(*s.grid, s.col, s.row);
        expectOffer(s.after, s.name);
        // The grid counts its header as row 0, so these are the same numbers that were passed to
        // click.
        EXPECT_EQ(s.grid->col(), s.col) << s.name << ": the current cell moves";
        EXPECT_EQ(s.grid->row(), s.row) << s.name;
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Conveniences, HeaderRightPressShiftClickAndDragOfferNothing) {
    // Every target cell gets its own text, so a gesture that wrongly offers its cell shows in the
    // failure message which one it was.
    form->igiGrid.setCell(1, 1, "pierwszy");
    form->igiGrid.setCell(4, 5, "shift");
    form->igiGrid.setCell(5, 3, "drag");
    form->conspGrid.setCell(2, 3, "prawy");
    click(form->igiGrid, 1, 1);
    // The baseline: the header click, the right press and the shift-click below must all leave
    // exactly this offer.
    const Offer first{"pierwszy", "pierwszy", true, "", false};

    QHeaderView* header = form->conspGrid.view()->horizontalHeader();
    // Header positions are in the header's own viewport; the offset of 5 pixels puts the click
    // inside section 2 and not on its border, where a press could start a resize.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, 5));
    expectOffer(first, "header row");

    // QTest hands the press to the widget itself; the window would follow it
    // with the context menu event.
    click(form->conspGrid, 2, 3, Qt::RightButton);
    contextMenuOver(form->conspGrid, 2, 3);
    EXPECT_TRUE(form->cellMenu.menu()->isVisible()) << "the right button opens p";
    form->cellMenu.menu()->hide();
    expectOffer(first, "right press");
    // The press was over row 3, so row 1 shows that the current cell stayed where it started.
    EXPECT_EQ(form->conspGrid.row(), 1) << "the right press selects nothing";

    click(form->igiGrid, 4, 5, Qt::LeftButton, Qt::ShiftModifier);
    expectOffer(first, "shift-click");

    QWidget* viewport = form->igiGrid.view()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, cellCentre(form->igiGrid, 1, 2));
    const QPoint end = cellCentre(form->igiGrid, 5, 3);
    // A move during a drag names no button of its own and carries the held left button in the set
    // of pressed ones; without that set it would be a plain hover.
    QMouseEvent move(QEvent::MouseMove, end, viewport->mapToGlobal(end), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    // The press lands on (1, 2), which is empty, so the offer becomes empty with the hint on. Had
    // the drag selected its end at (5, 3), the caption would read "drag".
    const Offer pressed{"", "", true, "", false};
    expectOffer(pressed, "drag: only the press selects");
    EXPECT_EQ(form->igiGrid.col(), 1);
    EXPECT_EQ(form->igiGrid.row(), 2);
}

// The current cell starts at (0, 1), so Down reaches (0, 2), Right (1, 2) and Shift+Right the
// empty (2, 2). Unlike a shift-click, a key with Shift does offer the new cell. The igiGrid fields
// stay untouched throughout.
TEST_F(Conveniences, KeysThatMoveTheCurrentCellOfferTheNewCell) {
    form->conspGrid.setCell(0, 2, "7");
    form->conspGrid.setCell(1, 2, PL("Łucja"));
    QTableView* view = form->conspGrid.view();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    expectOffer({"7", "", false, "7", true}, "down");
    QTest::keyClick(view, Qt::Key_Right);
    expectOffer({PL("Łucja"), "", false, PL("Łucja"), true}, "right");
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    expectOffer({"", "", false, "", true}, "shift and a key moves the current cell");
}

TEST_F(Conveniences, CaptionAndHintKeepTheTextSeenAtTheSelection) {
    StatusReplyBuilder first;
    first.addPlayer({.nick = "Stary", .team = "0"});
    // The reply must be queued before the tick that reads it.
    channel->queueReceive(first.build());
    form->pollTick();
    ASSERT_EQ(form->igiGrid.cell(1, 1), "Stary");
    click(form->igiGrid, 1, 1);

    StatusReplyBuilder next;
    next.addPlayer({.nick = "Nowy", .team = "0"});
    channel->queueReceive(next.build());
    form->pollTick();
    // Proves that the cell under the selection really changed; otherwise the checks below would
    // hold trivially.
    ASSERT_EQ(form->igiGrid.cell(1, 1), "Nowy");

    expectOffer({"Stary", "Stary", true, "", false}, "after the next poll");
    // The cell now reads "Nowy", so copying "Stary" shows that the item takes the caption and not
    // the grid's present text.
    form->copyItem.action()->trigger();
    EXPECT_EQ(clipboardText(), QStringLiteral("Stary"));
}

TEST_F(Conveniences, BothItemsCopyTheCaptionExactly) {
    // Several of these mean something special in a Qt menu text: "&" marks a mnemonic and a tab
    // starts the shortcut column. The copy must bring back the original, not the form drawn in the
    // menu.
    const char* const texts[] = {
        "Zażółć gęślą jaźń", "Tom & Jerry", "-", "<b>nick</b>", "a\tb|c", " spacje ", "",
    };
    for (const char* utf8 : texts) {
        form->igiGrid.setCell(1, 3, PL(utf8));
        // From the second text on, this cell is already the current one, so the loop also relies
        // on a repeated click offering the cell anew.
        click(form->igiGrid, 1, 3);
        for (ui::MenuItem* item : {&form->cellTextItem, &form->copyItem}) {
            // Reset before each trigger; otherwise the second item would pass on what the first
            // one had copied.
            QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
            item->action()->trigger();
            EXPECT_EQ(clipboardText(), QString::fromUtf8(utf8)) << utf8;
        }
        EXPECT_EQ(form->copyItem.caption(), "Kopiuj do schowka");
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Conveniences, TheOpenMenuShowsTheCaptionAsItIsAndCopiesOnAClick) {
    const Text text = PL("<i>Ola & Ała</i>\t-");
    form->conspGrid.setCell(1, 1, text);
    click(form->conspGrid, 1, 1);
    QAction* offered = form->cellTextItem.action();
    EXPECT_EQ(offered->text(), ui::MenuItem::displayText(text));
    // In a menu text "&&" draws a single ampersand, and the tab has become a blank. The literal
    // fixes the result on its own, where the line above would follow any change in displayText.
    EXPECT_EQ(offered->text(), QString::fromUtf8("<i>Ola && Ała</i> -"));
    EXPECT_FALSE(offered->isSeparator());
    form->igiGrid.setCell(1, 1, "-");
    click(form->igiGrid, 1, 1);
    EXPECT_FALSE(offered->isSeparator()) << "a lone \"-\" is no separator line";
    EXPECT_EQ(offered->text(), QStringLiteral("-"));

    // Over the other grid, the menu still offers the last selection.
    QMenu* menu = form->cellMenu.menu();
    contextMenuOver(form->conspGrid, 4, 6);
    // The menu has to be on screen before the geometry of its action is used to aim the click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(form->copyItem.action()).center());
    EXPECT_EQ(clipboardText(), QStringLiteral("-"));
    EXPECT_EQ(form->conspGrid.hint(), text) << "t2 keeps its own hint";
}

TEST_F(Conveniences, AClipboardThatCannotBeOpenedIsReportedAndKeepsItsText) {
    struct Busy : ui::Clipboard {
        // Thrown without a full stop, yet reported with one: the error box text is "Cannot open
        // clipboard." for each of the two items.
        void setText(const Text&) override { throw Failure("Cannot open clipboard"); }
    } busy;
    ui::Clipboard::install(&busy);
    form->igiGrid.setCell(2, 2, "12");
    click(form->igiGrid, 2, 2);
    form->cellTextItem.action()->trigger();
    form->copyItem.action()->trigger();
    EXPECT_EQ(dialogs.errors(),
              (std::vector<Text>{"Cannot open clipboard.", "Cannot open clipboard."}));
    EXPECT_EQ(dialogs.shown[0].caption, ui::ApplicationTitle());
    EXPECT_EQ(clipboardText(), QStringLiteral("before"));
}

TEST_F(Conveniences, TheHintIsTheWholeTextAsPlainTextOverEveryCellAndTheHeader) {
    const Text text = PL("<b>Bardzo długi nick & więcej</b>");
    form->igiGrid.setCell(1, 2, text);
    click(form->igiGrid, 1, 2);
    // The tip's text is markup, so the hint's own "<", ">" and "&" must arrive escaped to be read
    // as typed. The checks use contains, which leaves room for markup around it.
    const QString escaped = QString::fromUtf8("&lt;b&gt;Bardzo długi nick &amp; więcej&lt;/b&gt;");
    QTableView* view = form->igiGrid.view();
    // Cell (5, 9) was never clicked: the hint belongs to the whole grid, not to the selected cell.
    EXPECT_TRUE(toolTipOver(view->viewport(), cellCentre(form->igiGrid, 5, 9)).contains(escaped));
    EXPECT_TRUE(toolTipOver(view->horizontalHeader()->viewport(), QPoint(20, 5)).contains(escaped));
    EXPECT_TRUE(toolTipOver(form->conspGrid.view()->viewport(), cellCentre(form->conspGrid, 1, 2))
                    .isEmpty())
        << "t2's hint is still off";

    click(form->igiGrid, 6, 2);  // an empty address cell
    EXPECT_TRUE(form->igiGrid.showHint());
    // The switch is on but the text is empty, and then no tip appears, even over the cell that
    // holds the long nick.
    EXPECT_TRUE(toolTipOver(view->viewport(), cellCentre(form->igiGrid, 1, 2)).isEmpty());
}

TEST_F(Conveniences, HelpShowsOneFixedMessageWithALoneCarriageReturn) {
    const Text expected =
        PL("Program wyświetla liste graczy na wybranym serwerze IGI 2. ") + "\r" +
        PL("Jeżeli jesteś administratorem serwera możesz wprowadzić rcon, bedziesz mógł z poziomu "
           "programu zarządzać serwerem jak również do listy graczy będą dodane ich adresy ip.");
    form->helpButton.button()->click();
    ASSERT_EQ(dialogs.messages(), std::vector<Text>{expected});

    // The real box: two lines, the break right after "IGI 2. ".
    ui::Dialogs::install(nullptr);
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    QTimer closer;
    // The click below does not return while the modal box is open, so the box has to be closed
    // from a timer. Ticks that come before it is the active modal widget do nothing. Text and
    // format are read before the OK click, as the box may be gone afterwards.
    QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            format = box->textFormat();
            box->button(QMessageBox::Ok)->click();
        }
    });
    closer.start(20);
    form->helpButton.button()->click();
    closer.stop();
    // Put back before the checks: the ASSERT below may leave the test early, and the real dialogs
    // must not remain installed.
    ui::Dialogs::install(&dialogs);

    // The lone carriage return of the message reaches the box as one line feed.
    EXPECT_EQ(shown.count(QLatin1Char('\n')), 1);
    EXPECT_EQ(format, Qt::PlainText);
    const QStringList lines = shown.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0],
              QString::fromUtf8("Program wyświetla liste graczy na wybranym serwerze IGI 2. "));
    EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8("Jeżeli jesteś")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("adresy ip.")));
    EXPECT_EQ(dialogs.messages().size(), 1u) << "the real box was shown, not the scripted one";
}
