// The window deletes its widgets after its controls are gone. A widget that
// gets an event in between (a click, a key, a focus change while the window
// closes) must not call into the control it belonged to.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/ComboBox.h"
#include "ui/Controls.h"
#include "ui/PopupMenu.h"
#include "ui/StringGrid.h"

namespace {

// One row of the table. `make` runs later, with a fresh window and flag; its handlers keep a
// reference to `called`, which must therefore outlive the control.
struct Case {
    const char* what;
    // Makes a control on the window whose handlers set `called`; returns
    // the control (to be destroyed) and what pokes its widget afterwards.
    std::function<std::pair<std::shared_ptr<void>, std::function<void()>>(QWidget&, bool& called)>
        make;
};

}  // namespace

TEST(Teardown, WidgetsThatOutliveTheirControlsCallNothing) {
    const Case cases[] = {
        {"button",
         [](QWidget& window, bool& called) {
             auto button = std::make_shared<ui::Button>(&window, "B", QRect(0, 0, 80, 25), "OK");
             button->setOnClick([&called] { called = true; });
             // Fetched while the control is alive, because the poke runs after its end. Capturing
             // `button` in the poke instead would keep the control alive, and nothing would be
             // torn down.
             QPushButton* widget = button->button();
             return std::make_pair(std::shared_ptr<void>(button),
                                   std::function<void()>([widget] { widget->click(); }));
         }},
        {"check box",
         [](QWidget& window, bool& called) {
             auto box =
                 std::make_shared<ui::CheckBox>(&window, "C", QRect(0, 0, 80, 17), "C", false);
             box->setOnClick([&called] { called = true; });
             QCheckBox* widget = box->checkBox();
             return std::make_pair(std::shared_ptr<void>(box),
                                   std::function<void()>([widget] { widget->click(); }));
         }},
        {"combo box",
         [](QWidget& window, bool& called) {
             auto combo =
                 std::make_shared<ui::ComboBox>(&window, "combo", QRect(0, 0, 120, 22), "");
             // Gives the typed "al" an entry to match and makes index 0 in the activated signal a
             // real one.
             combo->addItem("Alfa");
             combo->setOnChange([&called] { called = true; });
             QComboBox* widget = combo->comboBox();
             return std::make_pair(std::shared_ptr<void>(combo), std::function<void()>([widget] {
                                       // Goes through several ways a combo box can notice a
                                       // change: typing, deleting, confirming with Return, losing
                                       // focus and picking an entry. None of them may reach the
                                       // handler once the control is gone.
                                       QTest::keyClicks(widget, QStringLiteral("al"));
                                       QTest::keyClick(widget, Qt::Key_Backspace);
                                       QTest::keyClick(widget, Qt::Key_Return);
                                       QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                                       QApplication::sendEvent(widget, &out);
                                       Q_EMIT widget->activated(0);
                                   }));
         }},
        {"grid",
         [](QWidget& window, bool& called) {
             auto grid = std::make_shared<ui::StringGrid>(&window, "t", QRect(0, 0, 300, 120),
                                                          ui::StringGrid::Layout{3, 5, 1, 85, 15});
             grid->setCell(0, 1, "x");
             grid->setOnSelectCell([&called](int, int, bool&) { called = true; });
             QTableView* view = grid->view();
             return std::make_pair(std::shared_ptr<void>(grid), std::function<void()>([view] {
                                       // The press and the key are separate routes to a selection
                                       // event, so both are tried.
                                       QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                                         QPoint(20, 5));
                                       QTest::keyClick(view, Qt::Key_Down);
                                   }));
         }},
        {"menu item",
         [](QWidget& window, bool& called) {
             auto menu = std::make_shared<ui::PopupMenu>(&window, "p");
             // Only the item is handed back, so the menu's control is destroyed when this function
             // returns, before the item. The action has to outlive both, or the later trigger()
             // would use a deleted object.
             auto item = std::make_shared<ui::MenuItem>(*menu, "item", "Kopiuj");
             item->setOnClick([&called] { called = true; });
             QAction* action = item->action();
             return std::make_pair(std::shared_ptr<void>(item),
                                   std::function<void()>([action] { action->trigger(); }));
         }},
    };
    for (const Case& c : cases) {
        // A new window for each case keeps the widgets apart. Being declared before the control,
        // it also outlives it and keeps the widget alive for the poke.
        QWidget window;
        window.resize(400, 200);
        window.show();
        bool called = false;
        auto [control, poke] = c.make(window, called);
        // The copies inside `make` ended with its return, so this drops the last owner and
        // destroys the control while its widget is still on the window.
        control.reset();
        poke();
        EXPECT_FALSE(called) << c.what;
    }
}
