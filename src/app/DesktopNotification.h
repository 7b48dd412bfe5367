#pragma once

#include "ui/WidgetsOnly.h"

#include <QString>

class QSystemTrayIcon;

// Shows one desktop notification the way the system shows them: on Linux the
// desktop's notification service (freedesktop, over D-Bus), on Windows the
// tray icon's own balloon. Returns at once; when nobody shows notifications,
// nothing happens. Urgent ones are for a server that stopped answering.
// Title and body are plain text, without control characters; where the
// system reads the body as markup, it is escaped here.
void ShowDesktopNotification(QSystemTrayIcon& tray, const QString& title, const QString& body,
                             bool urgent);
