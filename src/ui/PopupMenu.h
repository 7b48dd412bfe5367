#pragma once

#include "ui/WidgetsOnly.h"

#include <QObject>
#include <QPoint>

#include "ui/Controls.h"

class QAction;
class QMenu;

namespace ui {

class PopupMenu {
public:
    PopupMenu(QWidget* parent, const char* name);
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Opens the menu at a screen position and returns at once.
    void popup(const QPoint& globalPos);
    QMenu* menu() const { return m_menu; }

    // Runs just before the menu shows, however it was opened, so that its
    // items can be brought up to date.
    void setOnOpen(EventHandler handler) { m_onOpen = std::move(handler); }

private:
    QMenu* m_menu;
    EventHandler m_onOpen;
    QObject m_receiver;
};

// A separator line between groups of items.
class MenuSeparator {
public:
    MenuSeparator(PopupMenu& menu, const char* name);
    MenuSeparator(const MenuSeparator&) = delete;
    MenuSeparator& operator=(const MenuSeparator&) = delete;

    QAction* action() const { return m_action; }

private:
    QAction* m_action;
};

// An item of a popup menu. Its caption is shown exactly as it is: an "&" is
// no access key and a tab no shortcut column.
class MenuItem {
public:
    MenuItem(PopupMenu& menu, const char* name, const Text& caption);
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    const Text& caption() const { return m_caption; }
    void setCaption(const Text& caption);
    void setOnClick(EventHandler handler) { m_onClick = std::move(handler); }

    // A hidden item takes no place in the menu and no step of the keys.
    bool visible() const;
    void setVisible(bool visible);
    bool enabled() const;
    void setEnabled(bool enabled);

    QAction* action() const { return m_action; }

    // How a caption appears in the menu.
    static QString displayText(const Text& caption);

private:
    QAction* m_action;
    Text m_caption;
    EventHandler m_onClick;
    // The context of the action's connection: it ends with the item, though
    // the action lives on in the menu until the window goes.
    QObject m_receiver;
};

}  // namespace ui
