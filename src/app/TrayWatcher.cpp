/*
 * Shows the chosen server's state in the system tray and lets the user act on the window from the
 * tray's menu. Each outcome the session reports reaches observe(), which first redraws the icon,
 * the pause caption and the tooltip, then raises a desktop notification for each event whose menu
 * switch is on. The state is not stored here but read from the window's session each time. Menu
 * choices and clicks go the other way, through WatchedWindow, while a timer keeps the tooltip's
 * age of the last answer moving between polls.
 */
#include "app/TrayWatcher.h"

#include <QAction>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/DesktopNotification.h"
#include "app/ServerSession.h"
#include "app/WatchedWindow.h"
#include "base/Translation.h"
#include "ui/Dispatch.h"
#include "ui/QtText.h"
#include "ui/Quit.h"

namespace {

// One second, because refreshTooltip() counts the age of the last answer in whole seconds.
constexpr int kTooltipClockMs = 1000;

// A round badge in the lower right quarter, with a white sign on it. The
// usual state, answering, has none: the badge itself is the news.
void DrawBadge(QPixmap& pixmap, const QColor& colour, WatchShown shown) {
    // Sizes are fractions of the pixmap's width, so the badge scales with a square icon. At 64
    // pixels it starts at 28.16 and is 35.84 wide, which ends exactly at the edge.
    const qreal size = pixmap.width();
    const QRectF badge(size * 0.44, size * 0.44, size * 0.56, size * 0.56);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, size * 0.05));
    painter.setBrush(colour);
    // Half of the outline's 0.05 falls outside the ellipse; pulling the ellipse in by 0.03 keeps
    // that half from being cut off at the pixmap's border.
    painter.drawEllipse(badge.adjusted(size * 0.03, size * 0.03, -size * 0.03, -size * 0.03));
    QPen sign(Qt::white, size * 0.08, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(sign);
    const QPointF c = badge.center();
    const qreal r = badge.width() * 0.2;
    switch (shown) {
        case WatchShown::NotAnswering:  // "!"
            painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r * 0.25));
            // The pen's round cap turns this single point into a dot as wide as the stroke.
            painter.drawPoint(QPointF(c.x(), c.y() + r * 0.9));
            break;
        case WatchShown::Down:  // a cross
            painter.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
            painter.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
            break;
        case WatchShown::Paused:  // two bars
            painter.drawLine(QPointF(c.x() - r * 0.5, c.y() - r),
                             QPointF(c.x() - r * 0.5, c.y() + r));
            painter.drawLine(QPointF(c.x() + r * 0.5, c.y() - r),
                             QPointF(c.x() + r * 0.5, c.y() + r));
            break;
        // TrayStateIcon() returns before drawing a badge for either of these.
        case WatchShown::Waiting:
        case WatchShown::Answering:
            break;
    }
}

}  // namespace

// Two states return early with the plain or greyed picture; the other three get a badge. The badge
// is painted on this call's own pixmap, so it cannot pile up on an earlier one.
QIcon TrayStateIcon(WatchShown shown) {
    QPixmap pixmap(QStringLiteral(":/zorbalin/tray/zorbalin.png"));
    switch (shown) {
        case WatchShown::Answering:
            return QIcon(pixmap);
        case WatchShown::Waiting:
            // Nothing known yet: the icon greyed, as a control not yet usable.
            return QIcon(QIcon(pixmap).pixmap(pixmap.size(), QIcon::Disabled));
        case WatchShown::NotAnswering:
            DrawBadge(pixmap, QColor(0xe6, 0x9b, 0x00), shown);
            break;
        case WatchShown::Down:
            DrawBadge(pixmap, QColor(0xd3, 0x2f, 0x2f), shown);
            break;
        case WatchShown::Paused:
            DrawBadge(pixmap, QColor(0x75, 0x75, 0x75), shown);
            break;
    }
    return QIcon(pixmap);
}

TrayWatcher::TrayWatcher(WatchedWindow& window, std::function<WatchClock::time_point()> clock)
    : m_window(window), m_clock(std::move(clock)) {
    m_showWindow = m_menu.addAction(ui::ToQt(Tr("Tray", "Pokaż okno")));
    // TrayWatcher is not a QObject, so the menu serves as the context that ends this connection,
    // and the ones below, before the captured pointer goes stale.
    QObject::connect(m_showWindow, &QAction::triggered, &m_menu,
                     [this] { ui::DispatchEvent([this] { bringWindowToFront(); }); });
    // Exactly the window's pause button, captioned as it is.
    m_pause = m_menu.addAction(ui::ToQt(m_window.pauseCaption()));
    QObject::connect(m_pause, &QAction::triggered, &m_menu,
                     [this] { ui::DispatchEvent([this] { m_window.pauseOrResume(); }); });
    m_register = m_menu.addAction(ui::ToQt(Tr("Tray", "Rejestr graczy…")));
    QObject::connect(m_register, &QAction::triggered, &m_menu,
                     [this] { ui::DispatchEvent([this] { m_window.openPlayerRegister(); }); });
    m_menu.addSeparator();
    m_stoppedSwitch = addSwitch(Tr("Tray", "Powiadamiaj, gdy serwer przestanie odpowiadać"),
                                ui::ProgramSettings::Key::NotifyStoppedAnswering);
    m_backSwitch = addSwitch(Tr("Tray", "Powiadamiaj, gdy serwer znów odpowie"),
                             ui::ProgramSettings::Key::NotifyAnswersAgain);
    m_joinsSwitch = addSwitch(Tr("Tray", "Powiadamiaj o nowych graczach"),
                              ui::ProgramSettings::Key::NotifyPlayersJoined);
    m_menu.addSeparator();
    m_quit = m_menu.addAction(ui::ToQt(Tr("Tray", "Zakończ")));
    QObject::connect(m_quit, &QAction::triggered, &m_menu, [] { ui::RequestQuit(); });

    m_icon.setContextMenu(&m_menu);
    QObject::connect(
        &m_icon, &QSystemTrayIcon::activated, &m_menu,
        [this](QSystemTrayIcon::ActivationReason reason) {
            // Other reasons are ignored, among them the context click, which opens the menu.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                ui::DispatchEvent([this] { bringWindowToFront(); });
            }
        });
    m_tooltipClock.setInterval(kTooltipClockMs);
    QObject::connect(&m_tooltipClock, &QTimer::timeout, &m_menu, [this] { refreshTooltip(); });
    m_tooltipClock.start();

    // The menu goes with the tray, and its connections with it.
    ServerSession& session = m_window.session();
    QObject::connect(
        &session, &ServerSession::polled, &m_menu,
        [this](const PollOutcome&, const std::vector<WatchEvent>& events) { observe(events); });
    QObject::connect(&session, &ServerSession::needsAdministrator, &m_menu,
                     [this](const Text& message) { notifyAttention(message); });
    // Comes after the menu is built, since it sets the pause action's text, and before show(), so
    // that the icon has a picture without waiting for the first poll.
    showState();
    m_icon.show();
}

TrayWatcher::~TrayWatcher() = default;

WatchShown TrayWatcher::shown() const {
    return m_window.session().watched().shown;
}

// The saved value is set before toggled is connected, so loading a switch does not write it
// straight back to the settings.
QAction* TrayWatcher::addSwitch(const Text& title, ui::ProgramSettings::Key key) {
    QAction* action = m_menu.addAction(ui::ToQt(title));
    action->setCheckable(true);
    action->setChecked(m_settings.get(key).toBool());
    QObject::connect(action, &QAction::toggled, &m_menu,
                     [this, key](bool on) { m_settings.set(key, on); });
    return action;
}

// Read from the menu's check marks at each outcome, so a switch changed now already counts for the
// next one.
WatchEventSwitches TrayWatcher::switches() const {
    return {.down = m_stoppedSwitch->isChecked(),
            .back = m_backSwitch->isChecked(),
            .joins = m_joinsSwitch->isChecked()};
}

void TrayWatcher::bringWindowToFront() {
    m_window.bringToFront();
}

// The state is redrawn even when the list is empty, because an outcome can change it without
// making an event.
void TrayWatcher::observe(const std::vector<WatchEvent>& events) {
    showState();
    const WatchEventSwitches wanted = switches();
    for (const WatchEvent& event : events) {
        if (IsWanted(event, wanted)) {
            notify(event);
        }
    }
}

Text TrayWatcher::serverName() const {
    return m_window.session().server().name;
}

void TrayWatcher::notify(const WatchEvent& notification) {
    const NotificationTexts texts = NotificationText(notification, serverName());
    ShowDesktopNotification(m_icon, ui::ToQt(texts.title), ui::ToQt(texts.body),
                            notification.kind == WatchEventKind::Down);
}

void TrayWatcher::notifyAttention(const Text& message) {
    // Always shown: unlike the server's comings and goings, this waits for
    // the administrator and nobody else will do it.
    ShowDesktopNotification(m_icon, ui::ToQt("Zorbalin: " + serverName()), ui::ToQt(message),
                            false);
}

// The caption is read again each time because the window's own button can change it too.
void TrayWatcher::showState() {
    m_icon.setIcon(TrayStateIcon(shown()));
    m_pause->setText(ui::ToQt(m_window.pauseCaption()));
    refreshTooltip();
}

// The clock must be the one the session uses, or the difference from lastAnswer means nothing. The
// cast drops fractions, so 59.9 seconds count as 59; before the first answer, seconds stays empty.
void TrayWatcher::refreshTooltip() {
    const WatchedServer& watched = m_window.session().watched();
    std::optional<std::int64_t> seconds;
    if (watched.lastAnswer) {
        seconds = std::chrono::duration_cast<std::chrono::seconds>(m_clock() - *watched.lastAnswer)
                      .count();
    }
    const QString tip = ui::ToQt(TrayTooltip({.listedName = serverName(),
                                              .lastStatus = watched.lastStatus,
                                              .shown = watched.shown,
                                              .failureCount = watched.failureCount,
                                              .secondsSinceAnswer = seconds}));
    // The timer comes here every second, but the tray is touched only when the text differs.
    if (tip != m_icon.toolTip()) {
        m_icon.setToolTip(tip);
    }
}
