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

// The body may be read as markup (a subset of HTML, and a service without it
// is to filter the markup out), the summary is plain text. Escaping the three
// characters markup gives a meaning keeps a nick like <Snajper> as it is and
// lets no game server put links or images in.
QString AsMarkup(const QString& plain) {
    QString markup;
    markup.reserve(plain.size());
    for (const QChar c : plain) {
        if (c == QLatin1Char('&')) {
            markup += QStringLiteral("&amp;");
        } else if (c == QLatin1Char('<')) {
            markup += QStringLiteral("&lt;");
        } else if (c == QLatin1Char('>')) {
            markup += QStringLiteral("&gt;");
        } else {
            markup += c;
        }
    }
    return markup;
}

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
    notify << QStringLiteral("Zorbalin") << 0u << kAppId << title << AsMarkup(body) << QStringList{}
           << hints << kServerDecidesTimeout;
    // No waiting for the reply: a missing or slow service must not hold up
    // the poll, which runs on the window's thread.
    bus.call(notify, QDBus::NoBlock);
}
