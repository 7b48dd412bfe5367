/*
 * Passes the tray's requests on to the main window, keeping nothing but the reference to it.
 */
#include "app/WatchedMainWindow.h"

#include "app/MainWindow.h"

ServerSession& WatchedMainWindow::session() {
    return m_form.session();
}

Text WatchedMainWindow::pauseCaption() const {
    return m_form.pauseButton.caption();
}

void WatchedMainWindow::pauseOrResume() {
    m_form.pauseClicked();
}

void WatchedMainWindow::bringToFront() {
    if (m_form.isMinimized()) {
        // Clears only the minimised flag, so a maximised window comes back maximised.
        m_form.setWindowState(m_form.windowState() & ~Qt::WindowMinimized);
    }
    m_form.show();
    m_form.raise();
    m_form.activateWindow();
}

void WatchedMainWindow::openPlayerRegister() {
    m_form.showPlayerRegister();
}
