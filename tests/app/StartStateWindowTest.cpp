// The window as start-up leaves it: every control's text, place, state and
// tab order, the grids' headers and the server list.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>

#include "files/TextFile.h"
#include "serverlist/ServerListFile.h"
#include "support/FormFixture.h"
#include "ui/QtText.h"

namespace {

// One row of the table below. The name is the Qt object name that findChild looks up, and the
// bounds are x, y, width and height within the parent. The visible flag is the control's own,
// apart from whether the window around it is on screen.
struct ControlCase {
    const char* name;
    const char* text;  // UTF-8; nullptr for controls without one
    QRect bounds;
    bool enabled;
    bool visible;
};

// Tries the widget types in turn and returns the text of the first that fits. Any other type gives
// an empty string, which would equal an expected "", so the two grids carry nullptr in the table.
QString ShownText(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        return label->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        return edit->text();
    }
    // QAbstractButton is the common base of push buttons and check boxes, so one branch reads
    // both.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        return button->text();
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        return combo->currentText();
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        return memo->toPlainText();
    }
    return {};
}

// The order of the rows does not matter, since each control is found by its name. The bounds of a
// label count only for its top left corner, and those of a check box only for its x, width, centre
// and least height.
const ControlCase kControls[] = {
    {"Label1", "IGI", {208, 4, 16, 14}, true, true},
    {"Label2", "CONSP", {208, 228, 38, 14}, true, true},
    {"Label3", "Nazwa", {162, 299, 35, 14}, true, true},
    {"Label4", "Adres", {162, 327, 31, 14}, true, true},
    {"Label5", "Port", {162, 355, 23, 14}, true, true},
    {"Label6", "Wprowadz rcon (opcjonalnie)", {855, 8, 161, 14}, true, true},
    {"Label7", "Co", {851, 432, 14, 14}, false, true},
    {"Label8", "Sekund", {927, 432, 41, 14}, false, true},
    {"Memo1", "", {8, 95, 194, 195}, true, true},
    {"combo", "Alfa", {8, 20, 194, 22}, true, true},
    {"t", nullptr, {210, 24, 623, 198}, true, true},
    {"t2", nullptr, {208, 248, 625, 198}, true, true},
    {"Button1", "Help", {8, 416, 194, 31}, true, true},
    {"Button2", "Pauza", {8, 48, 196, 41}, true, true},
    {"Button3", "Dodaj do listy", {8, 380, 89, 30}, true, true},
    {"Edit1", "10.0.0.1", {482, 220, 121, 22}, true, false},
    {"Edit2", "26001", {355, 220, 121, 22}, true, false},
    {"Edit3", "", {8, 296, 148, 22}, true, true},
    {"Edit4", "", {8, 324, 148, 22}, true, true},
    {"Edit5", "", {8, 352, 148, 22}, true, true},
    {"Button4", "Usuń z listy", {103, 380, 99, 30}, true, true},
    {"Edit6", "", {855, 28, 161, 22}, true, true},
    {"Button5", "Zaloguj", {855, 50, 75, 23}, true, true},
    {"Memo2", "", {855, 79, 225, 114}, true, true},
    {"Button6", "Wyślij komende", {855, 258, 121, 25}, false, true},
    {"Edit7", "", {856, 230, 225, 22}, false, true},
    {"Button7", "Wyczyść", {855, 199, 75, 25}, true, true},
    {"Button8", "OK", {982, 426, 75, 25}, false, true},
    {"CheckBox1", "Powtarzaj powyższe komendy", {855, 409, 210, 17}, false, true},
    {"Edit9", "30", {871, 429, 50, 22}, false, true},
    {"Memo3", "", {856, 289, 222, 101}, true, true},
    {"CheckBox2", "Witaj nowych graczy", {855, 392, 210, 13}, false, true},
};

using StartState = FormFixture;

}  // namespace

TEST_F(StartState, WindowSettings) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zorbalin"));
    EXPECT_EQ(form->size(), QSize(1086, 459));
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // pixelSize() is -1 for a font set in points, so this also requires a size given in pixels,
    // which does not change with the screen's resolution.
    EXPECT_EQ(form->font().pixelSize(), 12);
}

TEST_F(StartState, EveryControlHasItsTextPlaceAndState) {
    for (const ControlCase& c : kControls) {
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(c.name));
        // ASSERT and not EXPECT, because everything below dereferences the pointer.
        ASSERT_NE(w, nullptr) << c.name;
        if (c.text != nullptr) {
            EXPECT_EQ(ShownText(w), QString::fromUtf8(c.text)) << c.name;
        }
        // Labels size themselves to their text, and a check box lower than
        // the font's line grows around its centre; the rest keep the design.
        if (qobject_cast<QLabel*>(w) != nullptr) {
            EXPECT_EQ(w->pos(), c.bounds.topLeft()) << c.name;
            // The width depends on the font, so the test only requires that the label has one.
            EXPECT_GE(w->width(), 1) << c.name;
        } else if (qobject_cast<QCheckBox*>(w) != nullptr) {
            EXPECT_EQ(w->x(), c.bounds.x()) << c.name;
            EXPECT_EQ(w->width(), c.bounds.width()) << c.name;
            // QRect halves with integers, hence the tolerance of 1. CheckBox2 covers rows 392 to
            // 404, centre 398; grown to 16 pixels it might cover 390 to 405, whose centre comes
            // out as 397.
            EXPECT_LE(std::abs(w->geometry().center().y() - c.bounds.center().y()), 1) << c.name;
            EXPECT_GE(w->height(), std::max(c.bounds.height(), w->fontMetrics().height()));
        } else {
            EXPECT_EQ(w->geometry(), c.bounds) << c.name;
        }
        EXPECT_EQ(w->isEnabled(), c.enabled) << c.name;
        // isHidden() and not isVisible(), which would also be false for every control while the
        // window itself is not shown.
        EXPECT_EQ(!w->isHidden(), c.visible) << c.name;
    }
    // From here on come properties for which the table has no column.
    EXPECT_TRUE(form->repeatEnabled.checked());
    EXPECT_TRUE(form->greetNewPlayers.checked());
    EXPECT_EQ(form->password.lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->serverInfo.edit()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form->adminOutput.edit()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form->repeatList.edit()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(StartState, TabOrderFollowsTheDesign) {
    // These are the controls that kControls has both enabled and visible, without the labels. The
    // first is where the walk starts, so the loop compares from index 1.
    const char* order[] = {"Memo1",   "combo", "t",       "t2",    "Button1", "Button2",
                           "Button3", "Edit3", "Edit4",   "Edit5", "Button4", "Edit6",
                           "Button5", "Memo2", "Button7", "Memo3"};
    // Hidden and disabled controls take no focus, so the chain skips them.
    form->show();
    QWidget* w = form->serverInfo.widget();
    w->setFocus();
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // The chain is a ring that holds every widget of the window, including those the Tab key
        // would pass over. The inner loop drops these, and also unnamed widgets, which are not
        // among the designed controls. It ends because the ring leads back to controls that
        // qualify.
        w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(form.get()) ||
               !w->isEnabled() || w->objectName().isEmpty()) {
            w = w->nextInFocusChain();
        }
        EXPECT_EQ(w->objectName(), QString::fromLatin1(order[i])) << "after " << order[i - 1];
    }
}

TEST_F(StartState, GridsHaveTheHeaderRowOnly) {
    // Only the caption with a Polish letter needs PL, which turns it into code page bytes; the
    // others are ASCII and the same in both encodings.
    const std::vector<Text> header = {"ID", "Nick", PL("Zabójstwa"), "Zgony", "Ping", "Team", "IP"};
    for (ui::StringGrid* grid : {&form->igiGrid, &form->conspGrid}) {
        EXPECT_EQ(grid->colCount(), 7);
        // Row 0 holds the captions, so 29 rows remain for data, numbers 1 to 29, and all must
        // start empty.
        EXPECT_EQ(grid->rowCount(), 30);
        EXPECT_EQ(row(*grid, 0), header);
        for (int r = 1; r < 30; ++r) {
            EXPECT_EQ(row(*grid, r), std::vector<Text>(7)) << r;
        }
        QTableView* view = grid->view();
        // The caption of column 2 again, now as the view gets it: Unicode instead of code page
        // bytes.
        EXPECT_EQ(view->model()->headerData(2, Qt::Horizontal), QString::fromUtf8("Zabójstwa"));
        EXPECT_FALSE(view->verticalHeader()->isVisible());
        EXPECT_EQ(view->horizontalHeader()->defaultSectionSize(), 86);
        // The vertical header is hidden, but its section size still sets the height of the rows.
        EXPECT_EQ(view->verticalHeader()->defaultSectionSize(), 16);
        EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Both grids must share the one menu, so the pointers are compared.
        EXPECT_EQ(grid->popupMenu(), &form->cellMenu);
    }
    EXPECT_EQ(form->cellTextItem.caption(), "");
    EXPECT_EQ(form->copyItem.caption(), "Kopiuj do schowka");
}

TEST_F(StartState, TimersAndState) {
    EXPECT_TRUE(form->pollTimer.enabled());
    // Intervals are in milliseconds. The 10 is only the delay to the first poll, which then sets
    // 3000, so finding it here also shows that no poll has run yet.
    EXPECT_EQ(form->pollTimer.interval(), 10u);
    EXPECT_FALSE(form->repeatTimer.enabled());
    // A timer that is still off must already have its interval.
    EXPECT_EQ(form->repeatTimer.interval(), 30000u);
    EXPECT_FALSE(form->welcomeTimer.enabled());
    EXPECT_EQ(form->welcomeTimer.interval(), 4000u);
    EXPECT_FALSE(state.loggedIn);
    EXPECT_EQ(state.failureCount, 0);
    EXPECT_TRUE(state.welcomeList.empty());
    EXPECT_FALSE(state.snapshotPhase);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StartState, ComboListsTheNamesAndTheTargetIsTheFirstEntry) {
    ASSERT_EQ(form->serverChoice.count(), 3);
    EXPECT_EQ(form->serverChoice.item(1), "Beta");
    EXPECT_EQ(form->serverChoice.itemIndex(), 0);
    EXPECT_EQ(form->serverChoice.text(), "Alfa");
    // Indexes count from 0, so this is the third and last server. Index 3 is the first slot behind
    // the list and must have stayed empty.
    EXPECT_EQ(state.serverTable.serverPorts[2], "26003");
    EXPECT_EQ(state.serverTable.serverNames[3], "");
}
