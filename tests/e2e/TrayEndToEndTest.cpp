// The tray and the desktop notifications with the real parts: an X display
// (Xvfb), a private D-Bus session, the notification server dunst and the
// XEmbed tray trayer, all started by tests/e2e/with-desktop, and the stand-in
// server as a process driven as its user drives it (signals and its input).
// dbus-monitor sees every notification that goes out on the bus.
#include <gtest/gtest.h>

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ProgramState.h"
#include "app/ServerSession.h"
#include "app/TrayWatcher.h"
#include "app/WatchedMainWindow.h"
#include "channel/UdpChannel.h"
#include "support/ScriptedDialogs.h"
#include "support/StandinProcess.h"
#include "support/WorkingFolder.h"
#include "ui/QtText.h"

namespace {

// Bounds that only cut a failing test short.
constexpr int kPartsStartMs = 10000;
constexpr int kPollMs = 5000;
// Six polls 3 s apart, and some room.
constexpr int kSixPollsMs = 25000;
// What the bus takes to carry a call to the monitor.
constexpr int kOnTheBusMs = 3000;

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

struct Sent {
    QString title;
    QString body;
};

// dbus-monitor on the session bus, watching the notification service's
// interface. Prints each call and its arguments; Notify's first four strings
// are the application, its icon, the title and the body.
class NotificationMonitor {
public:
    NotificationMonitor() {
        m_process.start(QStringLiteral("dbus-monitor"),
                        {QStringLiteral("--session"), QStringLiteral("--monitor"),
                         QStringLiteral("type='method_call',interface='%1'").arg(kNotifications)});
        EXPECT_TRUE(m_process.waitForStarted(kPartsStartMs));
        // Ready once it shows a call of ours that no count includes; the
        // monitor may come up after the first one.
        const QDBusMessage probe = QDBusMessage::createMethodCall(
            kNotifications, QStringLiteral("/org/freedesktop/Notifications"), kNotifications,
            QStringLiteral("GetServerInformation"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QDBusConnection::sessionBus().call(probe);
                return output().contains(QStringLiteral("member=GetServerInformation"));
            },
            kPartsStartMs));
    }
    ~NotificationMonitor() {
        m_process.terminate();
        m_process.waitForFinished(kPartsStartMs);
    }

    std::vector<Sent> sent() {
        std::vector<Sent> calls;
        std::vector<QString> strings;
        bool inNotify = false;
        const auto finish = [&] {
            if (inNotify) {
                calls.push_back({strings.size() > 2 ? strings[2] : QString(),
                                 strings.size() > 3 ? strings[3] : QString()});
            }
            strings.clear();
        };
        static const QRegularExpression kString(QStringLiteral(R"re(^\s+string "(.*)"$)re"));
        for (const QString& line : output().split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1Char(' '))) {
                finish();
                inNotify = line.startsWith(QStringLiteral("method call")) &&
                           line.contains(QStringLiteral("member=Notify"));
                continue;
            }
            const QRegularExpressionMatch m = kString.match(line);
            if (m.hasMatch()) {
                strings.push_back(m.captured(1));
            }
        }
        finish();
        return calls;
    }

    // Waits until exactly `count` notifications went out; false when more
    // did, or fewer within the bound.
    bool reaches(std::size_t count, int boundMs) {
        (void)QTest::qWaitFor([&] { return sent().size() >= count; }, boundMs);
        return sent().size() == count;
    }

private:
    QString output() {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output;
    }

    QProcess m_process;
    QString m_output;
};

// What dunst shows of its notifications, newest first: each one's text as
// its markup reads, the markup taken away ("" where the markup is broken).
// Dunst keeps a notification in its history once closed, so all are closed.
std::vector<QString> DunstShows() {
    QProcess close;
    close.start(QStringLiteral("dunstctl"), {QStringLiteral("close-all")});
    close.waitForFinished(kPartsStartMs);
    std::vector<QString> shown;
    (void)QTest::qWaitFor(
        [&] {
            QProcess history;
            history.start(QStringLiteral("dunstctl"), {QStringLiteral("history")});
            history.waitForFinished(kPartsStartMs);
            const QJsonArray entries = QJsonDocument::fromJson(history.readAllStandardOutput())
                                           .object()[QStringLiteral("data")]
                                           .toArray()
                                           .at(0)
                                           .toArray();
            shown.clear();
            for (const QJsonValue& entry : entries) {
                const QString markup =
                    entry[QStringLiteral("message")][QStringLiteral("data")].toString();
                QXmlStreamReader reader(QStringLiteral("<m>") + markup + QStringLiteral("</m>"));
                QString text;
                while (!reader.atEnd()) {
                    if (reader.readNext() == QXmlStreamReader::Characters) {
                        text += reader.text();
                    }
                }
                shown.push_back(reader.hasError() ? QString() : text);
            }
            return !shown.empty();
        },
        kOnTheBusMs);
    return shown;
}

void Signal(const StandinProcess& server, int number) {
    ::kill(static_cast<pid_t>(server.processId()), number);
}

class TrayOnADesktop : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, kPartsStartMs))
            << "no tray on the display";
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    kNotifications);
            },
            kPartsStartMs))
            << "no notification service on the session bus";
    }

    void openWindow(int port) {
        WorkingFolder::write("config.cfg",
                             "Stand-in\r\n127.0.0.1\r\n" + std::to_string(port) + "\r\n");
        form = std::make_unique<MainWindow>(state, std::make_unique<UdpChannel>());
        watched = std::make_unique<WatchedMainWindow>(*form);
        tray = std::make_unique<TrayWatcher>(*watched);
        form->windowCreated();
        form->show();
    }
    void TearDown() override {
        tray.reset();
        form.reset();
    }

    QString tooltip() { return tray->icon().toolTip(); }
    Text lastInfoLine() {
        const std::vector<Text> lines = form->serverInfo.lines();
        return lines.empty() ? Text() : lines.back();
    }

    WorkingFolder folder;
    ScriptedDialogs dialogs;
    ProgramState state;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<WatchedMainWindow> watched;
    std::unique_ptr<TrayWatcher> tray;
};

TEST_F(TrayOnADesktop, TellsWhenTheServerStopsComesBackAndWhoJoins) {
    NotificationMonitor bus;
    StandinProcess server;
    ASSERT_GT(server.port(), 0);
    openWindow(server.port());
    tray->joinsSwitch()->setChecked(false);

    // The first answer: the tray sits in the real tray and tells the players
    // the window shows.
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->serverInfo.lineCount() == 11; }, kPollMs));
    const QString players = ui::ToQt(form->serverInfo.lines()[6]).section(QStringLiteral(": "), 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return tray->icon().geometry().isValid(); }, kPollMs))
        << "the icon was not embedded in the tray";
    EXPECT_TRUE(tray->icon().isVisible());
    EXPECT_TRUE(tooltip().contains(QStringLiteral("Gracze: ") + players))
        << tooltip().toStdString();
    EXPECT_TRUE(tooltip().contains(QStringLiteral("Stand-in"))) << tooltip().toStdString();
    EXPECT_EQ(tray->shown(), WatchShown::Answering);

    // Joins switched on: the arrival of another <Snajper> is told, once, by
    // name, as it is: the body is markup to dunst.
    tray->joinsSwitch()->setChecked(true);
    server.command("join <Snajper>");
    ASSERT_TRUE(bus.reaches(1, kPollMs));
    EXPECT_EQ(bus.sent()[0].title, QStringLiteral("Nowy gracz"));
    EXPECT_TRUE(bus.sent()[0].body.contains(QStringLiteral("&lt;Snajper&gt;")))
        << bus.sent()[0].body.toStdString();
    const std::vector<QString> shown = DunstShows();
    ASSERT_FALSE(shown.empty()) << "dunst has shown nothing";
    EXPECT_EQ(shown[0].toStdString(), "Nowy gracz\nDo serwera Stand-in dołączył <Snajper>.");

    // Joins switched off: Ola comes unannounced.
    tray->joinsSwitch()->setChecked(false);
    server.command("join Ola");
    const int before = server.polls();
    ASSERT_TRUE(server.pollsReach(before + 2, 2 * kPollMs));
    EXPECT_TRUE(bus.reaches(1, kOnTheBusMs));

    // The port closed: nothing until the crash line, then one notice naming
    // the server; the crash has paused polling, so none follows.
    Signal(server, SIGUSR2);
    const Text crashLine = PL("Prawdopodobnie nastąpił crash serwera");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lastInfoLine() == crashLine || bus.sent().size() > 1; }, kSixPollsMs));
    EXPECT_EQ(lastInfoLine(), crashLine);
    ASSERT_TRUE(bus.reaches(2, kOnTheBusMs));
    EXPECT_EQ(bus.sent()[1].title, QStringLiteral("Serwer nie odpowiada"));
    EXPECT_TRUE(bus.sent()[1].body.contains(QStringLiteral("Stand-in")));
    EXPECT_EQ(tray->shown(), WatchShown::Down);

    // Reopened and resumed from the tray's menu, as with the window's button:
    // one notice that it answers again.
    Signal(server, SIGUSR2);
    EXPECT_EQ(tray->pauseAction()->text(), QStringLiteral("Start"));
    tray->pauseAction()->trigger();
    EXPECT_EQ(form->pauseButton.caption(), "Pauza");
    ASSERT_TRUE(bus.reaches(3, kPollMs));
    EXPECT_EQ(bus.sent()[2].title, QString::fromUtf8("Serwer znów odpowiada"));
    EXPECT_EQ(tray->shown(), WatchShown::Answering);

    // A silent server: the window shows nothing, the sixth silent poll tells.
    // Which poll told is the window's own count when it decided; the
    // stand-in's count is read later, when the notice is seen, and a busy
    // machine may have let one more poll go out by then.
    std::optional<int> toldAt;
    const QMetaObject::Connection told = QObject::connect(
        &form->session(), &ServerSession::polled,
        [this, &toldAt](const PollOutcome&, const std::vector<WatchEvent>& events) {
            for (const WatchEvent& event : events) {
                if (event.kind == WatchEventKind::Down && !toldAt) {
                    toldAt = form->session().watched().memory.unansweredPolls;
                }
            }
        });
    const int answered = server.polls();
    Signal(server, SIGUSR1);
    ASSERT_TRUE(bus.reaches(4, kSixPollsMs + 3000));
    QObject::disconnect(told);
    EXPECT_EQ(toldAt, 6);
    EXPECT_GE(server.polls() - answered, 6);
    EXPECT_EQ(bus.sent()[3].title, QStringLiteral("Serwer nie odpowiada"));
    const int silent = server.polls();
    ASSERT_TRUE(server.pollsReach(silent + 2, 2 * kPollMs));
    EXPECT_TRUE(bus.reaches(4, kOnTheBusMs)) << "the silence was told again";

    // Talking again: one notice.
    Signal(server, SIGUSR1);
    ASSERT_TRUE(bus.reaches(5, kPollMs));
    EXPECT_EQ(bus.sent()[4].title, QString::fromUtf8("Serwer znów odpowiada"));
    EXPECT_EQ(form->pauseButton.caption(), "Pauza");
}

TEST_F(TrayOnADesktop, MenuClickAndSwitchesKeptBetweenRuns) {
    StandinProcess server;
    openWindow(server.port());
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->serverInfo.lineCount() == 11; }, kPollMs));

    // The menu's pause is the window's button.
    tray->pauseAction()->trigger();
    EXPECT_EQ(form->pauseButton.caption(), "Start");
    EXPECT_FALSE(form->pollTimer.enabled());
    EXPECT_EQ(tray->shown(), WatchShown::Paused);
    EXPECT_EQ(tray->pauseAction()->text(), QStringLiteral("Start"));
    tray->pauseAction()->trigger();
    EXPECT_EQ(form->pauseButton.caption(), "Pauza");
    EXPECT_TRUE(form->pollTimer.enabled());

    // A click brings the minimised window back.
    form->showMinimized();
    ASSERT_TRUE(form->isMinimized());
    Q_EMIT tray->icon().activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->isVisible());

    // The switches outlive the run, in the settings file, not config.cfg.
    EXPECT_FALSE(tray->joinsSwitch()->isChecked()) << "joins are on by default";
    tray->joinsSwitch()->setChecked(true);
    tray->stoppedSwitch()->setChecked(false);
    tray.reset();
    tray = std::make_unique<TrayWatcher>(*watched);
    EXPECT_TRUE(tray->joinsSwitch()->isChecked());
    EXPECT_FALSE(tray->stoppedSwitch()->isChecked());
    EXPECT_TRUE(tray->backSwitch()->isChecked());
    const QString settings =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/zorbalin/zorbalin.conf");
    EXPECT_TRUE(QFile::exists(settings)) << settings.toStdString();
    EXPECT_EQ(WorkingFolder::read("config.cfg"),
              "Stand-in\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\n");
    // Back to the defaults for the next run.
    tray->joinsSwitch()->setChecked(false);
    tray->stoppedSwitch()->setChecked(true);
}

// The built program as a user starts it on this desktop: main() gives it the
// tray, and with joins switched on in its settings it tells who joined.
TEST_F(TrayOnADesktop, TheProgramItselfWatchesFromTheTray) {
    NotificationMonitor bus;
    StandinProcess server;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zorbalin"),
                       QStringLiteral("zorbalin"));
    settings.setValue(QStringLiteral("notifications/playersJoined"), true);
    settings.sync();
    WorkingFolder::write("config.cfg",
                         "Stand-in\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\n");

    QProcess program;
    program.setWorkingDirectory(QDir::currentPath());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(ZB_ZORBALIN_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted(kPartsStartMs));
    EXPECT_TRUE(server.pollsReach(1, kPartsStartMs));
    server.command("join Zenek");
    EXPECT_TRUE(bus.reaches(1, 2 * kPollMs));
    const std::vector<Sent> sent = bus.sent();
    EXPECT_TRUE(!sent.empty() && sent[0].body.contains(QStringLiteral("Zenek")));

    settings.setValue(QStringLiteral("notifications/playersJoined"), false);
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(kPartsStartMs));
}

}  // namespace
