// Start-up: writing the default list, loading config.cfg, the empty-list and
// read-error rules, and what runs nested inside their boxes.
#include <sys/stat.h>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <cerrno>
#include <filesystem>

#include "files/TextFile.h"
#include "serverlist/ServerListFile.h"
#include "support/FormFixture.h"
#include "ui/Dispatch.h"
#include "ui/QtText.h"

namespace {

// Expected whenever the first name in the list is empty and the file could be deleted or renamed.
// PL gives code page bytes, the form in which the box texts are compared.
const Text kEmptyListMessage =
    PL("Plik z serwerami pusty, utworzyłem nowy. Uruchom program ponownie.");
// Expected when config.cfg exists but cannot be read, which includes a config.cfg that is no
// regular file.
const Text kReadErrorMessage =
    PL("Błąd w pliku config.cfg, usuń go z dysku (program wtedy stworzy nowy) lub zmodyfikuj go "
       "aby nie zawierał błędów");

// Runs the event loop as the program does after windowCreated; true when a quit
// request ended it (rather than the safety limit).
bool LoopEndsByItself(int limitMs = 3000) {
    QTimer safety;
    safety.setSingleShot(true);
    // Any code but 0 would do: QApplication::quit() ends exec() with 0, so the result tells a quit
    // from the time limit. With the timer as context, the connection goes when the function
    // returns.
    QObject::connect(&safety, &QTimer::timeout, &safety, [] { QApplication::exit(7); });
    safety.start(limitMs);
    // A caller that expects false waits for the whole limit, which is why such calls pass a short
    // one.
    return QApplication::exec() == 0;
}

class StartUp : public FormFixture {
protected:
    // Leaves windowCreated to the tests, so that each can first prepare config.cfg or a failure.
    StartUp() : FormFixture(nullptr, false) {}
    // The file must be there before windowCreated runs, since a missing list makes start-up write
    // the default one.
    void create(const std::string& config) {
        WorkingFolder::write("config.cfg", config);
        form->windowCreated();
    }
    std::vector<Text> names() const {
        std::vector<Text> result;
        for (int i = 0; i < form->serverChoice.count(); ++i) {
            result.push_back(form->serverChoice.item(i));
        }
        return result;
    }
};

// The config holds the raw bytes of the file. The names are what the combo box must list, and the
// address and port are what the target fields must take from the first entry.
struct LoadCase {
    const char* name;
    std::string config;
    std::vector<Text> names;
    Text firstAddress;
    Text firstPort;
};

}  // namespace

TEST_F(StartUp, WithoutAListTheDefaultIsWrittenAndLoaded) {
    form->windowCreated();
    std::string expected;
    // Three lines for each server, and CR LF after every one of them, the last included.
    for (const ServerEntry& s : DefaultServers()) {
        expected += (s.name + "\r\n" + s.address + "\r\n" + s.port + "\r\n").bytes();
    }
    EXPECT_EQ(WorkingFolder::read("config.cfg"), expected);
    ASSERT_EQ(form->serverChoice.count(), 3);
    EXPECT_EQ(form->serverChoice.text(), DefaultServers()[0].name);
    EXPECT_EQ(form->targetAddress.text(), DefaultServers()[0].address);
    // The expected file above follows DefaultServers() through any change, so the literal ports
    // here and below pin two of its values.
    EXPECT_EQ(form->targetPort.text(), "26001");
    EXPECT_EQ(DefaultServers()[1].port, "30000");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StartUp, LoadingRules) {
    // Every three lines make an entry, whatever they contain. In "empty line shifts fields" the
    // lines A, empty, a, 1 give the entry A with an empty address and port a, and the 1 becomes
    // the name of a second entry. An entry cut short still counts, as B in "four lines". Ctrl-Z
    // ends the text, so the name broken by it stays B. That literal is split because \x1ab would
    // be read as a single escape.
    const LoadCase cases[] = {
        {"crlf", "A\r\na\r\n1\r\nB\r\nb\r\n2\r\n", {"A", "B"}, "a", "1"},
        {"lf and no final break", "A\na\n1\nB\nb\n2", {"A", "B"}, "a", "1"},
        {"lone cr dropped", "A\rx\r\na\r\n1\r\n", {"Ax"}, "a", "1"},
        {"one empty line after the last port", "A\r\na\r\n1\r\n\r\n", {"A", ""}, "a", "1"},
        {"four lines", "A\r\na\r\n1\r\nB\r\n", {"A", "B"}, "a", "1"},
        {"empty line shifts fields", "A\r\n\r\na\r\n1\r\n", {"A", "1"}, "", "a"},
        {"ctrl-z mid-field",
         std::string("A\r\na\r\n1\r\nB\x1a"
                     "b\r\n2\r\n"),
         {"A", "B"},
         "a",
         "1"},
        {"blanks and odd bytes kept",
         " A \x81\r\n 1.2.3.4 \r\n 26001\r\n",
         {" A \x81"},
         " 1.2.3.4 ",
         " 26001"},
    };
    for (const LoadCase& c : cases) {
        // A new state and window for each case, so nothing loaded earlier can show up. The state
        // is declared first and so outlives the window that was given it.
        ProgramState fresh;
        MainWindow window(fresh, std::make_unique<ScriptedChannel>());
        WorkingFolder::write("config.cfg", c.config);
        window.windowCreated();
        std::vector<Text> listed;
        for (int i = 0; i < window.serverChoice.count(); ++i) {
            listed.push_back(window.serverChoice.item(i));
        }
        EXPECT_EQ(listed, c.names) << c.name;
        EXPECT_EQ(window.targetAddress.text(), c.firstAddress) << c.name;
        EXPECT_EQ(window.targetPort.text(), c.firstPort) << c.name;
        // Loading must not rewrite the list, not even to add a missing last line break.
        EXPECT_EQ(WorkingFolder::read("config.cfg"), c.config) << c.name << ": file untouched";
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StartUp, LongerListsStopAtThirtyOneEntriesAndStayUntouched) {
    std::string config;
    for (int i = 0; i < 40; ++i) {
        config += "S" + std::to_string(i) + "\r\nh" + std::to_string(i) + "\r\n" +
                  std::to_string(26000 + i) + "\r\n";
    }
    create(config);
    // The list has room for indexes 0 to 30, so S30 with port 26030 is the last entry taken and
    // S31 to S39 are left out.
    ASSERT_EQ(form->serverChoice.count(), 31);
    EXPECT_EQ(form->serverChoice.item(30), "S30");
    EXPECT_EQ(state.serverTable.serverPorts[30], "26030");
    EXPECT_EQ(WorkingFolder::read("config.cfg"), config);
    EXPECT_FALSE(LoopEndsByItself(300)) << "a long list is no reason to quit";
}

TEST_F(StartUp, EmptyFileIsDeletedReportedAndTheProgramEnds) {
    // Three ways to have no first name: no bytes at all, line breaks only, and a Ctrl-Z that ends
    // the text before it begins.
    for (const std::string& config :
         {std::string(), std::string("\r\n\r\n"), std::string("\x1a")}) {
        dialogs.shown.clear();
        ProgramState fresh;
        MainWindow window(fresh, std::make_unique<ScriptedChannel>());
        // Keeps a poll tick from running in the event loop below and adding a box of its own.
        window.pollTimer.setEnabled(false);
        WorkingFolder::write("config.cfg", config);
        window.windowCreated();
        EXPECT_EQ(dialogs.messages(), std::vector<Text>{kEmptyListMessage});
        // The name config.cfg must be free in all three cases, so that the next start can write a
        // default list. Files with nothing but line breaks are deleted, others are renamed to the
        // backup.
        EXPECT_FALSE(files::Exists("config.cfg"));
        EXPECT_EQ(files::Exists("config.cfg.bak"), config == "\x1a")
            << "Ctrl-Z is more than breaks";
        // windowCreated has already returned, and Qt ignores a quit made before exec() starts. The
        // request to end must therefore still take effect once the loop runs.
        EXPECT_TRUE(LoopEndsByItself());
        ::unlink("config.cfg.bak");
    }
}

TEST_F(StartUp, ListWithAnEmptyFirstNameIsKeptAsABackup) {
    // The first entry has an address and a port but no name, which is enough for the list to count
    // as empty, although the entry B is complete.
    const std::string config = "\r\nkept\r\n26001\r\nB\r\nb\r\n2\r\n";
    // A backup is already there, so the rename has to replace it.
    WorkingFolder::write("config.cfg.bak", "older backup");
    form->pollTimer.setEnabled(false);
    create(config);
    EXPECT_EQ(dialogs.messages(), std::vector<Text>{kEmptyListMessage});
    EXPECT_FALSE(files::Exists("config.cfg"));
    EXPECT_EQ(WorkingFolder::read("config.cfg.bak"), config);
    // Start-up goes on with the entries it read, then ends.
    EXPECT_EQ(names(), (std::vector<Text>{"", "B"}));
    EXPECT_TRUE(LoopEndsByItself());
}

// When the empty list can be neither deleted nor renamed, telling the user to
// start again would bring the same message back at every start: the failure
// is reported with its reason, and the list stays as it was.
TEST_F(StartUp, AnEmptyListThatCannotBeSetAsideIsReportedWithTheReason) {
    const Text notRenamed =
        PL("Plik z serwerami pusty, ale nie udało się zmienić jego nazwy na config.cfg.bak "
           "(File access denied). Zmień nazwę pliku config.cfg lub usuń go i uruchom program "
           "ponownie.");
    const Text notDeleted =
        PL("Plik z serwerami pusty, ale nie udało się go usunąć (File access denied). Usuń plik "
           "config.cfg i uruchom program ponownie.");
    // The first row fails by itself, because a folder holds the backup's name. The others have
    // their error injected, and all of them must give the same reason in the message.
    struct Case {
        const char* why;
        std::string config;
        bool backupFolder;  // a folder named config.cfg.bak
        files::Operation failing;
        int error;  // injected into `failing`; 0 for none
        Text message;
    };
    const Case cases[] = {
        {"a folder takes the backup's name", "\r\nkept\r\n", true, files::Operation::Rename, 0,
         notRenamed},
        {"a read-only folder, renaming", "\r\nkept\r\n", false, files::Operation::Rename, EROFS,
         notRenamed},
        {"a read-only folder, deleting", "\r\n\r\n", false, files::Operation::Remove, EACCES,
         notDeleted},
    };
    for (const Case& c : cases) {
        dialogs.shown.clear();
        // Clears what the case before left. The folder of the first case would otherwise make the
        // second fail even without the injected error.
        std::filesystem::remove_all("config.cfg.bak");
        if (c.backupFolder) {
            std::filesystem::create_directory("config.cfg.bak");
        }
        // Must be set before windowCreated, which is where the delete or rename happens.
        if (c.error != 0) {
            files::FailNextOperationForTesting(c.failing, c.error);
        }
        ProgramState fresh;
        MainWindow window(fresh, std::make_unique<ScriptedChannel>());
        window.pollTimer.setEnabled(false);
        WorkingFolder::write("config.cfg", c.config);
        window.windowCreated();
        EXPECT_EQ(dialogs.messages(), std::vector<Text>{c.message}) << c.why;
        // Neither failure may cost the user the list: its bytes are still under the old name.
        EXPECT_EQ(WorkingFolder::read("config.cfg"), c.config) << c.why;
        EXPECT_TRUE(LoopEndsByItself()) << c.why;
    }
}

TEST_F(StartUp, UnreadableListIsReportedLeftAloneAndTheProgramEnds) {
    WorkingFolder::write("config.cfg", kThreeServers);
    form->pollTimer.setEnabled(false);
    // Set after the list has been written, so that it is the read at start-up that fails.
    files::FailNextOperationForTesting(files::Operation::Read, EIO);
    form->windowCreated();
    EXPECT_EQ(dialogs.messages(), std::vector<Text>{kReadErrorMessage});
    EXPECT_EQ(WorkingFolder::read("config.cfg"), kThreeServers);
    EXPECT_EQ(form->serverChoice.count(), 0);
    // Edit1 is the text the field has from the layout, so no entry has reached the target.
    EXPECT_EQ(form->targetAddress.text(), "Edit1");
    EXPECT_TRUE(LoopEndsByItself());
}

// A FIFO named config.cfg, nobody writing to it, kept the window waiting at
// start-up for ever: it is refused at once, like a list that cannot be read,
// and stays what it is.
TEST_F(StartUp, AListThatIsNoRegularFileIsReportedWithoutWaiting) {
    ASSERT_EQ(::mkfifo("config.cfg", 0644), 0);
    form->pollTimer.setEnabled(false);
    form->windowCreated();
    EXPECT_EQ(dialogs.messages(), std::vector<Text>{kReadErrorMessage});
    EXPECT_EQ(form->serverChoice.count(), 0);
    struct stat info {};
    // Looks at the type without opening the file, since opening a FIFO for reading would wait for
    // a writer.
    ASSERT_EQ(::lstat("config.cfg", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(LoopEndsByItself());
}

TEST_F(StartUp, ListThatCannotBeWrittenIsReportedAndStartUpGoesOn) {
    // No config.cfg exists here, so start-up tries to write the default list, and opening it
    // fails.
    files::FailNextOperationForTesting(files::Operation::Open, EACCES);
    ui::DispatchEvent([this] { form->windowCreated(); });
    EXPECT_EQ(dialogs.errors(), std::vector<Text>{"File access denied."});
    EXPECT_EQ(form->serverChoice.count(), 0);
    // The combo box shows this prompt when no list has been loaded, and the target fields keep
    // their layout texts.
    EXPECT_EQ(form->serverChoice.text(), "Wybierz serwer");
    EXPECT_EQ(form->targetAddress.text(), "Edit1");
    EXPECT_EQ(form->targetPort.text(), "Edit2");
    EXPECT_EQ(row(form->igiGrid, 0)[0], "ID") << "the header rows come before the list";
    // Unlike an unreadable list, a default list that cannot be written must not end the program.
    EXPECT_FALSE(LoopEndsByItself(300));
}

// With the real boxes and the real timer: the first poll tick runs inside the
// start-up box, fails on the layout's target and shows its own box on top.
class StartUpBoxes : public testing::Test {
protected:
    StartUpBoxes() {
        ui::Dialogs::install(nullptr);
        ui::SetApplicationTitle("Zorbalin");
        m_closer.setInterval(150);
        QObject::connect(&m_closer, &QTimer::timeout, &m_closer, [this] {
            // Leave the boxes open until the first poll tick has run (it sets
            // the 3 s period), however slow the machine: closing the start-up
            // box first would prove nothing about the nesting.
            if (watched != nullptr && watched->pollTimer.interval() != 3000) {
                return;
            }
            // The active modal widget is the topmost box, and a tick closes at most one. The texts
            // in seen are therefore in closing order, the inner box before the one beneath it.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen.push_back(ui::FromQt(box->text()));
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_closer.start();
    }

    WorkingFolder folder;
    std::vector<Text> seen;
    // Set by each test before windowCreated, as the closer waits for the first poll only when it
    // has a window to look at. It points to a window local to the test.
    const MainWindow* watched = nullptr;

private:
    QTimer m_closer;
};

TEST_F(StartUpBoxes, FirstTickRunsInsideTheEmptyListBoxAndTheProgramStillEnds) {
    WorkingFolder::write("config.cfg", "");
    ProgramState state;
    MainWindow form(state, std::make_unique<ScriptedChannel>());
    watched = &form;
    // Start-up opens its box and waits in it. The poll timer fires there, the poll fails on the
    // target text Edit1, and the connection error opens on top. Only then does the closer begin,
    // so the connection error is recorded first.
    ui::DispatchEvent([&] { form.windowCreated(); });
    // The tick's box opened on top of the start-up box and was closed first.
    EXPECT_EQ(seen, (std::vector<Text>{kConnectionError, kEmptyListMessage}));
    // The failed poll has paused the polling, so the button now offers to start it again.
    EXPECT_EQ(form.pauseButton.caption(), "Start");
    EXPECT_FALSE(form.pollTimer.enabled());
    form.show();
    // The quit asked for by start-up must survive both nested boxes and still end the main loop.
    EXPECT_TRUE(LoopEndsByItself());
}

TEST_F(StartUpBoxes, FirstTickRunsInsideTheReadErrorBox) {
    WorkingFolder::write("config.cfg", kThreeServers);
    files::FailNextOperationForTesting(files::Operation::Read, EIO);
    ProgramState state;
    MainWindow form(state, std::make_unique<ScriptedChannel>());
    watched = &form;
    ui::DispatchEvent([&] { form.windowCreated(); });
    EXPECT_EQ(seen, (std::vector<Text>{kConnectionError, kReadErrorMessage}));
    form.show();
    EXPECT_TRUE(LoopEndsByItself());
}

TEST_F(StartUpBoxes, FirstTickRunsInsideTheDefaultListErrorBoxAndTheProgramGoesOn) {
    ::mkdir("config.cfg", 0755);  // a folder of that name counts as no file
    ProgramState state;
    MainWindow form(state, std::make_unique<ScriptedChannel>());
    watched = &form;
    ui::DispatchEvent([&] { form.windowCreated(); });
    // The default list cannot be opened for writing over the folder, so the outer box is the plain
    // file error and not one of the two list messages.
    EXPECT_EQ(seen, (std::vector<Text>{kConnectionError, "File access denied."}));
    EXPECT_EQ(form.pauseButton.caption(), "Start");
    form.show();
    EXPECT_FALSE(LoopEndsByItself(500)) << "a failed default list does not end the program";
}
