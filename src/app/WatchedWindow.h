#pragma once

#include "base/Text.h"

class ServerSession;

// All a watcher away from the window (the tray) needs of it: the session it
// subscribes to (the chosen server, what each poll means, what needs the
// administrator), the pause button's caption and click, and the window
// brought to the front and the register's window. The window implements it;
// tests give a fake.
class WatchedWindow {
public:
    virtual ~WatchedWindow() = default;

    // The window's one watched server.
    virtual ServerSession& session() = 0;
    // The pause button's caption, "Pauza" or "Start", and its click.
    virtual Text pauseCaption() const = 0;
    virtual void pauseOrResume() = 0;
    // In front of the other windows, restored when minimised.
    virtual void bringToFront() = 0;
    // The player register's window, opened or brought to the front.
    virtual void openPlayerRegister() = 0;

protected:
    WatchedWindow() = default;
    WatchedWindow(const WatchedWindow&) = default;
    WatchedWindow& operator=(const WatchedWindow&) = default;
};
