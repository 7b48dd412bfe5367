// The program as the Debian package installs it, unpacked into a scratch
// root: started from a terminal in an empty folder, and started by its menu
// entry in a home folder whose configuration folder for it is still missing;
// and the menu entry of an install under a prefix that needs quoting.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "serverlist/ServerListFile.h"
#include "standin/StandinServer.h"
#include "support/ProgramProcess.h"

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
QStringList WithoutNetwork(const QString& program, const QStringList& arguments = {}) {
    return QStringList{QStringLiteral("--map-root-user"), QStringLiteral("--net"),
                       QStringLiteral("--"), program} +
           arguments;
}

// The environment of a desktop session whose home is `home` and whose
// XDG_CONFIG_HOME is unset: the menu launcher then keeps the list in
// home/.config/zorbalin.
QProcessEnvironment SessionWithHome(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    return environment;
}
QString ListMadeByTheLauncher(const QString& home) {
    return QDir(home).filePath(QStringLiteral(".config/zorbalin/config.cfg"));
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

// The value of a desktop entry's Exec key, as it stands in the file.
QString ExecValue(const QString& path) {
    QFile entry(path);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "no menu entry " << path.toStdString();
        return {};
    }
    const QString key = QStringLiteral("Exec=");
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(key)) {
            return line.mid(key.size());
        }
    }
    ADD_FAILURE() << "the menu entry has no Exec key";
    return {};
}

// The command of the package's menu entry: the path of its launcher, with no
// arguments, mapped into the unpacked tree.
QString MenuCommand() {
    const QString command = ExecValue(InPackage(QStringLiteral("/" ZB_MENU_ENTRY)));
    EXPECT_TRUE(command.startsWith(QLatin1Char('/'))) << command.toStdString();
    EXPECT_FALSE(command.contains(QLatin1Char(' '))) << command.toStdString();
    return InPackage(command);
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
    QProcessEnvironment environment = SessionWithHome(home);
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

// How a person or a script may start the launcher by hand: from some folder,
// by a relative path (the desktop uses an absolute one).
struct RelativeStartCase {
    const char* reason;
    int levelsUp;  // the working folder: the launcher's folder, or one above it
    bool throughSh;
};

void PrintTo(const RelativeStartCase& start, std::ostream* out) {
    *out << start.reason;
}

class MenuLauncherByARelativePath : public ::testing::TestWithParam<RelativeStartCase> {};

TEST_P(MenuLauncherByARelativePath, StartsTheProgramInTheUsersConfigFolder) {
    const QFileInfo launcher(MenuCommand());
    ASSERT_TRUE(launcher.isExecutable()) << launcher.filePath().toStdString();
    QDir folder = launcher.dir();
    for (int i = 0; i < GetParam().levelsUp; ++i) {
        ASSERT_TRUE(folder.cdUp());
    }
    QString path = folder.relativeFilePath(launcher.filePath());
    QStringList command;
    if (GetParam().throughSh) {
        command = WithoutNetwork(QStringLiteral("sh"), {path});
    } else {
        if (!path.contains(QLatin1Char('/'))) {
            path.prepend(QStringLiteral("./"));
        }
        command = WithoutNetwork(path);
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());

    ProgramProcess started(kUnshare, command, folder.path(), SessionWithHome(home.path()));
    ASSERT_TRUE(started.started());
    EXPECT_TRUE(WaitForDefaultList(ListMadeByTheLauncher(home.path())))
        << command.join(u' ').toStdString() << " in " << folder.path().toStdString();
    EXPECT_TRUE(started.running());
}

INSTANTIATE_TEST_SUITE_P(
    Starts, MenuLauncherByARelativePath,
    ::testing::Values(
        RelativeStartCase{"./zorbalin-menu-launcher, in its own folder", 0, false},
        RelativeStartCase{"by a path through its folder, from the folder above", 1, false},
        RelativeStartCase{"sh with its bare name, where $0 holds no folder at all", 0, true}),
    [](const ::testing::TestParamInfo<RelativeStartCase>& testCase) {
        return std::string(testCase.param.levelsUp > 0 ? "FromAbove"
                           : testCase.param.throughSh  ? "ThroughShByItsName"
                                                       : "FromItsOwnFolder");
    });

// The arguments of an Exec value, read as freedesktop.org's desktop entry rules
// have it: first the escapes of every string value (\s \n \t \r \\), then
// the quoting, where outside quotes a space separates arguments and a
// reserved character is an error, and inside quotes a backslash escapes
// '"', '`', '$' and '\'; last the field codes, of which this entry may hold
// only "%%", a '%'. Nothing when the value breaks a rule.
std::optional<QStringList> ExecArguments(const QString& value) {
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\') {
            unescaped += value[i];
            continue;
        }
        if (++i == value.size()) {
            return std::nullopt;
        }
        switch (value[i].unicode()) {
            case u's':
                unescaped += u' ';
                break;
            case u'n':
                unescaped += u'\n';
                break;
            case u't':
                unescaped += u'\t';
                break;
            case u'r':
                unescaped += u'\r';
                break;
            case u'\\':
                unescaped += u'\\';
                break;
            default:
                return std::nullopt;
        }
    }
    const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    QStringList arguments;
    QString argument;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\') {
                if (++i == unescaped.size() || !QStringLiteral("\"`$\\").contains(unescaped[i])) {
                    return std::nullopt;
                }
                argument += unescaped[i];
            } else {
                argument += c;
            }
        } else if (c == u' ') {
            if (inArgument) {
                arguments << argument;
                argument.clear();
                inArgument = false;
            }
        } else if (c == u'"' && !inArgument) {
            quoted = true;
            inArgument = true;
        } else if (reserved.contains(c)) {
            return std::nullopt;
        } else {
            argument += c;
            inArgument = true;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    if (inArgument) {
        arguments << argument;
    }
    for (QString& a : arguments) {
        QString expanded;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] != u'%') {
                expanded += a[i];
            } else if (++i < a.size() && a[i] == u'%') {
                expanded += u'%';
            } else {
                return std::nullopt;
            }
        }
        a = expanded;
    }
    return arguments;
}

// Installed by cmake --install under a prefix with a space, a '%' that would
// start a field code, and the characters that quoting must escape, the menu
// entry still starts the launcher of that install. (Not a backslash, which
// CMake turns into a slash in any path it installs to.)
TEST(InstallUnderAnOddPrefix, MenuEntryStartsItsOwnLauncher) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString prefix =
        scratch.filePath(QStringLiteral("My Programs 100%f \"quoted\" $HOME `x` it's"));
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(ZB_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(ZB_BUILD_DIR),
                   QStringLiteral("--prefix"), prefix});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QString entry = QDir(prefix).filePath(QStringLiteral(ZB_INSTALLED_MENU_ENTRY));
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    ASSERT_TRUE(validate.waitForFinished(60000));
    const QString complaints = QString::fromUtf8(validate.readAll());
    EXPECT_EQ(validate.exitCode(), 0) << complaints.toStdString();
    EXPECT_FALSE(complaints.contains(QStringLiteral("error:")) ||
                 complaints.contains(QStringLiteral("warning:")))
        << complaints.toStdString();

    const QString value = ExecValue(entry);
    const std::optional<QStringList> command = ExecArguments(value);
    ASSERT_TRUE(command.has_value()) << "Exec=" << value.toStdString();
    const QString launcher = QDir(prefix).filePath(QStringLiteral(ZB_INSTALLED_LAUNCHER));
    ASSERT_EQ(*command, QStringList{launcher}) << "Exec=" << value.toStdString();

    const QString home = scratch.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    ProgramProcess started(kUnshare, WithoutNetwork(command->front()), home, SessionWithHome(home));
    ASSERT_TRUE(started.started());
    EXPECT_TRUE(WaitForDefaultList(ListMadeByTheLauncher(home)));
    EXPECT_TRUE(started.running());
}

}  // namespace
