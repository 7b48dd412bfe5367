// The program as the Debian package installs it, unpacked into a scratch
// root: started from a terminal in an empty folder, and started by its menu
// entry in a home folder whose configuration folder for it is still missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "ProgramProcess.h"
#include "ServerListFile.h"
#include "StandinServer.h"

namespace {

constexpr int kListWrittenMs = 10000;

QString InPackage(const QString& path) {
    return QDir(QStringLiteral(ZB_PACKAGE_ROOT))
        .filePath(QDir(QStringLiteral("/")).relativeFilePath(path));
}

std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The list the program writes where it finds none.
std::string DefaultList() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("config.cfg"));
    WriteDefaultServerList(path.toStdString());
    return ReadFile(path);
}

bool WaitForDefaultList(const QString& path) {
    const std::string expected = DefaultList();
    return QTest::qWaitFor([&] { return ReadFile(path) == expected; }, kListWrittenMs);
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The default list names placeholder servers on the internet, and the program
// polls the first one at once. So a program that starts without a list runs
// in a network namespace of its own, where no interface is up and nothing it
// sends leaves this machine; unshare makes it inside a user namespace of its
// own, so that this needs no root.
const QString kUnshare = QStringLiteral("unshare");
QStringList WithoutNetwork(const QString& program) {
    return {QStringLiteral("--map-root-user"), QStringLiteral("--net"), QStringLiteral("--"),
            program};
}

TEST(PackagedProgram, WritesTheDefaultListInAnEmptyFolderAndPollsTheServerItsListNames) {
    const QString program = InPackage(QStringLiteral("/usr/bin/zorbalin"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString list = folder.filePath(QStringLiteral("config.cfg"));
    {
        ProgramProcess started(kUnshare, WithoutNetwork(program), folder.path());
        ASSERT_TRUE(started.started());
        EXPECT_TRUE(WaitForDefaultList(list));
        EXPECT_TRUE(started.running());
    }
    EXPECT_EQ(Entries(folder.path()), QStringList{QStringLiteral("config.cfg")})
        << "nothing but the list is written";

    standin::StandinServer server;
    server.start();
    std::ofstream(list.toStdString(), std::ios::binary)
        << "Stand-in\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\n";
    ProgramProcess started(program, {}, folder.path());
    ASSERT_TRUE(started.started());
    ExpectPolling(server);
    EXPECT_TRUE(started.running());
}

// The command of the package's menu entry: the path of its launcher, with no
// arguments, mapped into the unpacked tree.
QString MenuCommand() {
    QFile entry(InPackage(QStringLiteral("/" ZB_MENU_ENTRY)));
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "no menu entry " << entry.fileName().toStdString();
        return {};
    }
    const QString key = QStringLiteral("Exec=");
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(key)) {
            const QString command = line.mid(key.size());
            EXPECT_TRUE(command.startsWith(QLatin1Char('/'))) << command.toStdString();
            EXPECT_FALSE(command.contains(QLatin1Char(' '))) << command.toStdString();
            return InPackage(command);
        }
    }
    ADD_FAILURE() << "the menu entry has no Exec key";
    return {};
}

enum class ConfigHome { Unset, Absolute, Relative };

struct MenuStartCase {
    ConfigHome configHome;
    QString listFolder;  // relative to the scratch folder, which holds home/
};

void PrintTo(const MenuStartCase& start, std::ostream* out) {
    *out << start.listFolder.toStdString();
}

class MenuEntry : public ::testing::TestWithParam<MenuStartCase> {};

// The desktop starts the entry in the home folder; the list must go to the
// configuration folder instead, made on this first start, private to the user.
TEST_P(MenuEntry, StartsTheProgramInTheUsersConfigFolder) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString home = scratch.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    switch (GetParam().configHome) {
        case ConfigHome::Unset:
            break;
        case ConfigHome::Absolute:
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                               scratch.filePath(QStringLiteral("settings")));
            break;
        case ConfigHome::Relative:
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("settings"));
            break;
    }
    const QString listFolder = scratch.filePath(GetParam().listFolder);

    {
        ProgramProcess started(kUnshare, WithoutNetwork(MenuCommand()), home, environment);
        ASSERT_TRUE(started.started());
        EXPECT_TRUE(WaitForDefaultList(QDir(listFolder).filePath(QStringLiteral("config.cfg"))));
        EXPECT_TRUE(started.running());
    }
    EXPECT_EQ(std::filesystem::status(listFolder.toStdString()).permissions(),
              std::filesystem::perms::owner_all);
    const QStringList inHome = Entries(home);
    EXPECT_FALSE(inHome.contains(QStringLiteral("config.cfg"))) << inHome.join(u' ').toStdString();
    EXPECT_FALSE(inHome.contains(QStringLiteral("settings")))
        << "a relative XDG_CONFIG_HOME is used";
}

INSTANTIATE_TEST_SUITE_P(
    ConfigHomes, MenuEntry,
    ::testing::Values(MenuStartCase{ConfigHome::Unset, QStringLiteral("home/.config/zorbalin")},
                      MenuStartCase{ConfigHome::Absolute, QStringLiteral("settings/zorbalin")},
                      MenuStartCase{ConfigHome::Relative, QStringLiteral("home/.config/zorbalin")}),
    [](const ::testing::TestParamInfo<MenuStartCase>& testCase) {
        switch (testCase.param.configHome) {
            case ConfigHome::Unset:
                return "XdgConfigHomeUnset";
            case ConfigHome::Absolute:
                return "XdgConfigHomeAbsolute";
            case ConfigHome::Relative:
                return "XdgConfigHomeRelativeIsIgnored";
        }
        return "";
    });

}  // namespace
