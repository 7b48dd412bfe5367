#pragma once

#include "ui/WidgetsOnly.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

#include "status/ServerWatch.h"
#include "ui/ProgramSettings.h"

class QAction;
class WatchedWindow;

// The tray icon beside the window, for as long as the program runs: the
// server's state at a glance, a tooltip with its name, map and players, the
// window brought to the front on a click, a menu, and the desktop
// notifications the user switched on. It subscribes to the window's session
// and sees the rest of the window only through the narrow WatchedWindow:
// what the window does stays as it is, and closing the window still ends
// the program.
//
// Made only where the desktop has a tray (QSystemTrayIcon::isSystemTrayAvailable);
// without one the program runs as it always did.
class TrayWatcher {
public:
    // The clock times the tooltip's "how long ago"; tests give their own,
    // the session's.
    explicit TrayWatcher(WatchedWindow& window,
                         std::function<WatchClock::time_point()> clock = WatchClock::now);
    ~TrayWatcher();
    TrayWatcher(const TrayWatcher&) = delete;
    TrayWatcher& operator=(const TrayWatcher&) = delete;

    // What tests and the user see.
    QSystemTrayIcon& icon() { return m_icon; }
    QMenu& menu() { return m_menu; }
    WatchShown shown() const;
    QAction* showWindowAction() const { return m_showWindow; }
    QAction* pauseAction() const { return m_pause; }
    QAction* registerAction() const { return m_register; }
    QAction* stoppedSwitch() const { return m_stoppedSwitch; }
    QAction* backSwitch() const { return m_backSwitch; }
    QAction* joinsSwitch() const { return m_joinsSwitch; }
    QAction* quitAction() const { return m_quit; }

    // The window in front of the others, restored when minimised.
    void bringWindowToFront();

private:
    void observe(const std::vector<WatchEvent>& events);
    Text serverName() const;
    void notify(const WatchEvent& notification);
    void notifyAttention(const Text& message);
    void showState();
    void refreshTooltip();
    WatchEventSwitches switches() const;
    QAction* addSwitch(const Text& title, ui::ProgramSettings::Key key);

    WatchedWindow& m_window;
    std::function<WatchClock::time_point()> m_clock;
    ui::ProgramSettings m_settings;
    QSystemTrayIcon m_icon;
    QMenu m_menu;
    QAction* m_showWindow = nullptr;
    QAction* m_pause = nullptr;
    QAction* m_register = nullptr;
    QAction* m_stoppedSwitch = nullptr;
    QAction* m_backSwitch = nullptr;
    QAction* m_joinsSwitch = nullptr;
    QAction* m_quit = nullptr;
    // "How long ago" in the tooltip moves on between polls too.
    QTimer m_tooltipClock;
};

// The program's icon with the state drawn on it.
QIcon TrayStateIcon(WatchShown shown);
