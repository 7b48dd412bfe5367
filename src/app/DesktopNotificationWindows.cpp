#include <QSystemTrayIcon>

#include "app/DesktopNotification.h"

// Windows shows the tray icon's message as a toast (Windows 10 and later) or
// a balloon, and keeps it in the notification centre.
void ShowDesktopNotification(QSystemTrayIcon& tray, const QString& title, const QString& body,
                             bool urgent) {
    tray.showMessage(title, body, urgent ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}
