#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QVariant>

#include "ui/ProgramSettings.h"

namespace {

using Key = ui::ProgramSettings::Key;

// Where earlier versions of the window kept their settings, each opening the
// store itself.
QSettings EarlierStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zorbalin"),
                     QStringLiteral("zorbalin"));
}

// The names are those already on users' machines: a renamed key would lose
// every stored choice without a word.
TEST(ProgramSettings, EachKeyKeepsItsStoredNameAndDefault) {
    struct Case {
        Key key;
        const char* name;
        QVariant byDefault;
        QVariant stored;  // what an earlier version may have written
    };
    const Case cases[] = {
        {Key::NotifyStoppedAnswering, "notifications/stoppedAnswering", true, false},
        {Key::NotifyAnswersAgain, "notifications/answersAgain", true, false},
        {Key::NotifyPlayersJoined, "notifications/playersJoined", false, true},
        {Key::RegisterEnabled, "register/enabled", true, false},
        {Key::RegisterRetentionDays, "register/retentionDays", 90, 30},
    };
    QSettings earlier = EarlierStore();
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(ui::ProgramSettings::nameOf(c.key), name);
        earlier.remove(name);
        earlier.sync();
        EXPECT_EQ(ui::ProgramSettings().get(c.key).toString(), c.byDefault.toString())
            << c.name << ": nothing stored";

        earlier.setValue(name, c.stored);
        earlier.sync();
        EXPECT_EQ(ui::ProgramSettings().get(c.key).toString(), c.stored.toString())
            << c.name << ": stored by an earlier version";

        ui::ProgramSettings().set(c.key, c.byDefault);
        earlier.sync();
        EXPECT_EQ(earlier.value(name).toString(), c.byDefault.toString())
            << c.name << ": set under the same name";
        earlier.remove(name);
    }
    earlier.sync();
}

}  // namespace
