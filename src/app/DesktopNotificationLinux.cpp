#include <QDBusConnection>
#include <QDBusMessage>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include "app/DesktopNotification.h"

namespace {

// The freedesktop.org notification service (org.freedesktop.Notifications, 1.2).
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// The installed icon and desktop entry are named by the application's id.
const QString kAppId = QStringLiteral("io.github.zorbalin.Zorbalin");
constexpr unsigned char kUrgencyNormal = 1;
constexpr unsigned char kUrgencyCritical = 2;
constexpr int kServerDecidesTimeout = -1;

}  // namespace

void ShowDesktopNotification(QSystemTrayIcon& /*tray*/, const QString& title, const QString& body,
                             bool urgent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), kAppId},
        {QStringLiteral("urgency"),
         QVariant::fromValue<uchar>(urgent ? kUrgencyCritical : kUrgencyNormal)},
    };
    notify << QStringLiteral("Zorbalin") << 0u << kAppId << title << body << QStringList{} << hints
           << kServerDecidesTimeout;
    // No waiting for the reply: a missing or slow service must not hold up
    // the poll, which runs on the window's thread.
    bus.call(notify, QDBus::NoBlock);
}
