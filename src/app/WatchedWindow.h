#pragma once

#include <functional>

#include "base/Text.h"
#include "status/ServerWatch.h"

// All a watcher away from the window (the tray) needs of it: what each poll
// found, the pause button's caption and click, the chosen server's name, and
// the window brought to the front, the register's window and what needs the
// administrator. The window implements it; tests give a
// fake.
class WatchedWindow {
public:
    virtual ~WatchedWindow() = default;

    // Told what each poll found and of every pause, resume and server choice,
    // with the failure count and pause filled in. Empty: nobody watches.
    virtual void watchPolls(std::function<void(const PollOutcome&)> observer) = 0;
    // The pause button's caption, "Pauza" or "Start", and its click.
    virtual Text pauseCaption() const = 0;
    virtual void pauseOrResume() = 0;
    // The chosen server as the user listed it; empty when none is chosen.
    virtual Text serverName() const = 0;
    // In front of the other windows, restored when minimised.
    virtual void bringToFront() = 0;
    // The player register's window, opened or brought to the front.
    virtual void openPlayerRegister() = 0;
    // Told what needs the administrator even away from the window (a ban
    // whose time is up and that could not be lifted safely). Empty: nobody.
    virtual void watchAttention(std::function<void(const Text& message)> observer) = 0;

protected:
    WatchedWindow() = default;
    WatchedWindow(const WatchedWindow&) = default;
    WatchedWindow& operator=(const WatchedWindow&) = default;
};
