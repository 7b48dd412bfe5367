#pragma once

#include "app/WatchedWindow.h"

class MainWindow;

// The program's window as the tray sees it: its session, its pause button,
// and the window and the register's window brought to the front.
class WatchedMainWindow : public WatchedWindow {
public:
    explicit WatchedMainWindow(MainWindow& form) : m_form(form) {}

    ServerSession& session() override;
    Text pauseCaption() const override;
    void pauseOrResume() override;
    void bringToFront() override;
    void openPlayerRegister() override;

private:
    MainWindow& m_form;
};
