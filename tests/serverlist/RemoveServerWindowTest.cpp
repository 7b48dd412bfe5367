// Removing the chosen server: the question, the rewrite of config.cfg, the
// pause or resume, the quit request, and every way it refuses or fails.
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "files/TextFile.h"
#include "serverlist/ServerListFile.h"
#include "support/ListFixture.h"

namespace {

const Text kRemoved =
    PL("Serwer został usunięty z listy. Zrestartuj program aby wprowadzić zmiany.");
const Text kChooseServer = "Wybierz serwer!";

// Takes the text shown in the combo, which need not be a listed server: typing "zzz" asks about
// "zzz".
Text Question(const Text& comboText) {
    return PL("Czy na pewno chcesz usunąć serwer ") + comboText + " ?";
}

// A run of the program on its own config.cfg, for cases that each need a
// fresh start.
struct Restart {
    // The file has to be written before windowCreated(), which loads the list from it.
    explicit Restart(const std::string& config) : form(state, std::make_unique<ScriptedChannel>()) {
        WorkingFolder::write("config.cfg", config);
        form.windowCreated();
    }
    // Must stay declared before form. Members are built in this order and destroyed in reverse, so
    // the state exists for as long as the window that refers to it.
    ProgramState state;
    MainWindow form;
};

// The user picks item k from the list, then clicks "Usuń z listy".
void PickAndRemove(MainWindow& form, int k) {
    // An item that is already chosen is not picked again. Tests can thus choose first, take a
    // snapshot, and then call this without a second change of the view.
    if (form.serverChoice.itemIndex() != k) {
        // Qt sends activated when the user picks an item, not when code sets the index, so the
        // signal is sent by hand here.
        Q_EMIT form.serverChoice.comboBox()->activated(k);
    }
    // A failure leaves this helper before the click, but the calling test goes on and reports its
    // own mismatches too.
    ASSERT_EQ(form.serverChoice.itemIndex(), k);
    form.removeServerButton.button()->click();
}

class Removing : public FormFixture {};

// Starts without a list given by the test; the window is then expected to hold the entries of
// DefaultServers().
class RemovingFromTheDefaultList : public FormFixture {
protected:
    RemovingFromTheDefaultList() : FormFixture(nullptr) {}
};

}  // namespace

TEST_F(Removing, AnsweringNoChangesNothing) {
    // Scripts a "no" for the question. Tests that set no answer here rely on the removal going
    // ahead.
    dialogs.answers = {false};
    // The pick comes before the snapshot because choosing a server changes the view by itself.
    // What is compared later is then the effect of the refused removal alone.
    Q_EMIT form->serverChoice.comboBox()->activated(1);
    const ListView start = ViewOf(*form);
    PickAndRemove(*form, 1);
    // Guards the reads of shown[0] below.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Question);
    EXPECT_EQ(dialogs.shown[0].caption, PL("Ostrzeżenie"));
    EXPECT_EQ(dialogs.shown[0].text, Question("Beta"));
    EXPECT_EQ(WorkingFolder::read("config.cfg"), kThreeServers);
    EXPECT_EQ(ViewOf(*form), start);
    EXPECT_FALSE(LoopEndsByItself(300)) << "no quit request";
}

// Removes the middle one of three, so both an entry before it and one after it must survive. The
// file, the dialogs, the window and the request to quit are checked in turn.
TEST_F(RemovingFromTheDefaultList, LeavesTheOtherTwoPausesAndEnds) {
    const auto& servers = DefaultServers();
    PickAndRemove(*form, 1);

    EXPECT_EQ(WorkingFolder::read("config.cfg"),
              Entries({{servers[0].name, servers[0].address, servers[0].port},
                       {servers[2].name, servers[2].address, servers[2].port}}));
    EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::Question),
              std::vector<Text>{Question(servers[1].name)});
    EXPECT_EQ(dialogs.messages(), std::vector<Text>{kRemoved});
    EXPECT_TRUE(dialogs.errors().empty());

    const ListView after = ViewOf(*form);
    EXPECT_EQ(after.items, (std::vector<Text>{servers[0].name, servers[2].name}));
    // The removed item was the chosen one, so no item is chosen now, although the edit text and
    // the targets still belong to it.
    EXPECT_EQ(after.index, -1);
    EXPECT_EQ(after.text, servers[1].name) << "the edit text still shows the removed server";
    EXPECT_EQ(after.address, servers[1].address) << "the targets stay";
    // The poll was running, and a removal acts on it as the pause button does, so it stops.
    EXPECT_FALSE(after.polling);
    EXPECT_EQ(after.pauseCaption, "Start");
    EXPECT_EQ(state.serverTable.serverNames[1], servers[1].name) << "the table stays as loaded";
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"config.cfg"}) << "nothing left beside it";

    EXPECT_TRUE(LoopEndsByItself(3000)) << "the quit request ends the program";
}

// The removal toggles the poll and does not simply stop it: a running poll pauses and a paused one
// resumes. Resuming needs a server name, and without one the usual request to choose a server
// comes before the message about the removal.
TEST_F(Removing, PausesOrResumesThePollAsThePauseButtonWould) {
    struct PollCase {
        const char* name;
        bool pollingBefore;
        int k;
        bool pollingAfter;
        Text caption;
        std::vector<Text> messages;
    };
    // The middle entry has an empty name, so picking it leaves the combo without a text while
    // still choosing a real entry.
    const std::string config =
        Entries({{"Alfa", "a", "1"}, {"", "e.example", "2"}, {"Gamma", "g", "3"}});
    const PollCase cases[] = {
        {"running is paused", true, 2, false, "Start", {kRemoved}},
        {"paused is resumed", false, 2, true, "Pauza", {kRemoved}},
        {"paused stays paused without a name", false, 1, false, "Start", {kChooseServer, kRemoved}},
    };
    for (const PollCase& c : cases) {
        dialogs.shown.clear();
        // A new window for each case, since a removal changes the list and the poll and asks the
        // program to quit.
        Restart run(config);
        if (!c.pollingBefore) {
            // The poll runs after the start, so one click pauses it.
            run.form.pauseButton.button()->click();
        }
        ASSERT_EQ(run.form.pollTimer.enabled(), c.pollingBefore) << c.name;
        PickAndRemove(run.form, c.k);
        EXPECT_EQ(run.form.pollTimer.enabled(), c.pollingAfter) << c.name;
        EXPECT_EQ(run.form.pauseButton.caption(), c.caption) << c.name;
        EXPECT_EQ(dialogs.messages(), c.messages) << c.name;
        // The entry leaves the list even when the poll could not be resumed.
        EXPECT_EQ(run.form.serverChoice.count(), 2) << c.name;
        EXPECT_TRUE(LoopEndsByItself(3000)) << c.name;
    }
}

// The new server is in the file but not in the loaded table or the combo. The rewrite must start
// from the lines now in config.cfg; writing the table back would lose Delta.
TEST_F(Removing, KeepsAServerAddedInTheSameRun) {
    form->newServerName.setText("Delta");
    form->newServerAddress.setText("10.0.0.4");
    form->newServerPort.setText("26004");
    form->addServerButton.button()->click();
    PickAndRemove(*form, 0);
    EXPECT_EQ(WorkingFolder::read("config.cfg"), Entries({{"Beta", "beta.example", "26002"},
                                                          {"Gamma", "10.0.0.3", "26003"},
                                                          {"Delta", "10.0.0.4", "26004"}}));
    EXPECT_TRUE(LoopEndsByItself(3000));
}

TEST_F(Removing, RewritesEveryOtherLineAsItStands) {
    struct RewriteCase {
        const char* name;
        std::string before;
        int k;
        std::string after;
    };
    const RewriteCase cases[] = {
        {"an entry with an empty field stays aligned",
         Entries({{"A", "a", "1"}, {"B", "", "2"}, {"C", "c", "3"}}), 0,
         Entries({{"B", "", "2"}, {"C", "c", "3"}})},
        {"the entry after an empty field",
         Entries({{"A", "", "1"}, {"B", "b", ""}, {"C", "c", "3"}}), 2, "A\r\n\r\n1\r\nB\r\nb\r\n"},
        {"one empty line at the end is not written back", kThreeServers + "\r\n", 1,
         Entries({{"Alfa", "10.0.0.1", "26001"}, {"Gamma", "10.0.0.3", "26003"}})},
        {"every empty line at the end goes", kThreeServers + "\r\n\n\r\n\r\n\r\n", 2,
         Entries({{"Alfa", "10.0.0.1", "26001"}, {"Beta", "beta.example", "26002"}})},
        {"an empty port of the last entry left is no line at the end",
         Entries({{"A", "a", ""}, {"B", "b", "2"}}), 1, "A\r\na\r\n"},
        {"line ends become CR LF", "A\na\n1\nB\nb\n2", 0, Entries({{"B", "b", "2"}})},
        {"the only entry", Entries({{"A", "a", "1"}}), 0, ""},
    };
    for (const RewriteCase& c : cases) {
        Restart run(c.before);
        PickAndRemove(run.form, c.k);
        EXPECT_EQ(WorkingFolder::read("config.cfg"), c.after) << c.name;
        EXPECT_TRUE(dialogs.errors().empty()) << c.name;
        EXPECT_TRUE(LoopEndsByItself(3000)) << c.name;

        // What the next start lists is the old list without entry k.
        ServerTable before;
        ServerTable after;
        // config.cfg has been rewritten by now, so the old content goes into a second file for the
        // same loader to read.
        WorkingFolder::write("before.cfg", c.before);
        const int beforeCount = LoadServerList("before.cfg", before);
        const int afterCount = c.after.empty() ? 0 : LoadServerList("config.cfg", after);
        ::unlink("before.cfg");
        // i walks the old entries and j the new ones. With k = 1 of three, old 0 is compared with
        // new 0 and old 2 with new 1.
        for (int i = 0, j = 0; i < beforeCount; ++i) {
            if (i == c.k) {
                continue;
            }
            const auto from = static_cast<std::size_t>(i);
            // j moves on here and not in the loop header, so skipped entries do not use up a place
            // in the new list.
            const auto to = static_cast<std::size_t>(j++);
            if (before.serverNames[from].empty() && before.serverAddresses[from].empty() &&
                before.serverPorts[from].empty()) {
                continue;  // an entry made of the empty lines at the end
            }
            EXPECT_EQ(after.serverNames[to], before.serverNames[from]) << c.name;
            EXPECT_EQ(after.serverAddresses[to], before.serverAddresses[from]) << c.name;
            EXPECT_EQ(after.serverPorts[to], before.serverPorts[from]) << c.name;
            // Unused slots of a table hold empty texts, and an entry with empty fields could match
            // one. This makes sure that the slot compared was really loaded.
            EXPECT_LT(to, static_cast<std::size_t>(afterCount)) << c.name;
        }
    }
}

// The window chooses by position, but the file may have changed since it was loaded. All three
// lines of entry k must still match the loaded ones, or a different server would be deleted.
TEST_F(Removing, RefusesWhenTheChoiceNoLongerMatchesTheFile) {
    struct Refusal {
        const char* name;
        std::string fileNow;  // config.cfg at the moment of the removal
        int k;
        std::vector<Text> errors;  // the index error, or none for the plain message
    };
    const Refusal cases[] = {
        {"entry k's name edited",
         Entries({{"Alfa", "10.0.0.1", "26001"}, {"Beta2", "beta.example", "26002"}}),
         1,
         {}},
        {"entry k's port edited",
         Entries({{"Alfa", "10.0.0.1", "26001"}, {"Beta", "beta.example", "9"}}),
         1,
         {}},
        {"an entry inserted before k",
         Entries(
             {{"New", "n", "1"}, {"Alfa", "10.0.0.1", "26001"}, {"Beta", "beta.example", "26002"}}),
         1,
         {}},
        {"an empty line inserted before k", "\r\n" + kThreeServers, 1, {}},
        {"fewer lines than the entry needs",
         kThreeServers.substr(0, 40),
         2,
         {"List index out of bounds (6)"}},
        {"no lines at all", "", 0, {"List index out of bounds (0)"}},
    };
    for (const Refusal& c : cases) {
        dialogs.shown.clear();
        Restart run(kThreeServers);
        Q_EMIT run.form.serverChoice.comboBox()->activated(c.k);
        const ListView start = ViewOf(run.form);
        // Changed after the window has loaded the original list and the choice is made, as another
        // program might do it.
        WorkingFolder::write("config.cfg", c.fileNow);
        run.form.removeServerButton.button()->click();

        EXPECT_EQ(WorkingFolder::read("config.cfg"), c.fileNow) << c.name << ": file untouched";
        EXPECT_EQ(ViewOf(run.form), start) << c.name;
        // An empty list here demands that no error box appeared, which is the case for each
        // mismatch.
        EXPECT_EQ(dialogs.errors(), c.errors) << c.name;
        const std::vector<Text> messages = dialogs.messages();
        if (c.errors.empty()) {
            ASSERT_EQ(messages.size(), 1u) << c.name;
            EXPECT_NE(messages[0], kRemoved) << c.name;
            // The wording is left open, but the message must name the file.
            EXPECT_NE(messages[0].find("config.cfg"), Text::npos) << c.name << ": " << messages[0];
        } else {
            EXPECT_TRUE(messages.empty()) << c.name;
        }
        EXPECT_FALSE(LoopEndsByItself(100)) << c.name << ": the program keeps running";
    }
}

TEST_F(Removing, ATypedTextChoosesNoItemAndGivesTheIndexError) {
    QLineEdit* edit = form->serverChoice.comboBox()->lineEdit();
    // The typed text replaces the shown name, so it is exactly "zzz" and matches no item.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("zzz"));
    ASSERT_EQ(form->serverChoice.itemIndex(), -1);
    const ListView start = ViewOf(*form);
    form->removeServerButton.button()->click();
    EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::Question), std::vector<Text>{Question("zzz")});
    // With no item chosen the index is -1, and its first line would be 3 * -1 = -3. The question
    // still comes first; the error follows the answer.
    EXPECT_EQ(dialogs.errors(), std::vector<Text>{"List index out of bounds (-3)"});
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(WorkingFolder::read("config.cfg"), kThreeServers);
    EXPECT_EQ(ViewOf(*form), start);
    EXPECT_FALSE(LoopEndsByItself(100));
}

TEST_F(Removing, AFailedReadOrRewriteLeavesFileListAndPollAsTheyWere) {
    struct FailureCase {
        files::Operation operation;
        int error;
        Text shown;
    };
    // Covers each step from opening and reading to writing and closing. Codes with no wording of
    // their own appear as a number, such as "I/O error 5." for EIO.
    const FailureCase cases[] = {
        {files::Operation::Write, ENOSPC, "Disk full."},
        {files::Operation::Close, EIO, "I/O error 5."},
        {files::Operation::Open, EACCES, "File access denied."},
        {files::Operation::Read, EIO, "I/O error 5."},
    };
    Q_EMIT form->serverChoice.comboBox()->activated(1);
    // One snapshot serves all cases: a failed removal must leave the window as it was, so the next
    // case can begin from the same view.
    const ListView start = ViewOf(*form);
    for (const FailureCase& c : cases) {
        dialogs.shown.clear();
        files::FailNextOperationForTesting(c.operation, c.error);
        form->removeServerButton.button()->click();
        EXPECT_EQ(dialogs.errors(), std::vector<Text>{c.shown}) << c.shown;
        EXPECT_TRUE(dialogs.messages().empty()) << c.shown;
        // The old list must survive even a failure while writing or closing, so it may not be
        // emptied before the new content is complete.
        EXPECT_EQ(WorkingFolder::read("config.cfg"), kThreeServers) << c.shown;
        EXPECT_EQ(ViewOf(*form), start) << c.shown;
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"config.cfg"}) << c.shown;
        EXPECT_FALSE(LoopEndsByItself(100)) << c.shown;
    }

    dialogs.shown.clear();
    ::unlink("config.cfg");
    form->removeServerButton.button()->click();
    EXPECT_EQ(dialogs.errors(), std::vector<Text>{"File not found."});
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(ViewOf(*form), start);
    EXPECT_TRUE(FolderNames().empty()) << "no file made";
}

TEST_F(Removing, ALinkedListStaysALinkAndItsTargetTakesTheContent) {
    namespace fs = std::filesystem;
    fs::create_directory("lists");
    WorkingFolder::write("lists/servers.cfg", kThreeServers);
    ::chmod("lists/servers.cfg", 0640);
    // The fixture's own file has to go first, because create_symlink fails when the name is taken.
    fs::remove("config.cfg");
    fs::create_symlink("lists/servers.cfg", "config.cfg");

    PickAndRemove(*form, 0);
    EXPECT_TRUE(dialogs.errors().empty());
    // Renaming a new file over config.cfg would replace the link by a plain file and leave the
    // target with the old list.
    ASSERT_TRUE(fs::is_symlink("config.cfg"));
    EXPECT_EQ(fs::read_symlink("config.cfg"), fs::path("lists/servers.cfg"));
    const std::string expected =
        Entries({{"Beta", "beta.example", "26002"}, {"Gamma", "10.0.0.3", "26003"}});
    EXPECT_EQ(WorkingFolder::read("lists/servers.cfg"), expected);
    struct stat info {};
    ASSERT_EQ(::stat("lists/servers.cfg", &info), 0);
    // The mask drops the file type bits and keeps the permission bits set by chmod above.
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "the file keeps its permissions";
    // One entry in the folder means that no helper file was left beside the target either.
    EXPECT_EQ(std::distance(fs::directory_iterator("lists"), fs::directory_iterator()), 1);
    EXPECT_TRUE(LoopEndsByItself(3000));
}

// What follows a Ctrl-Z was never part of the list and stays as it was.
TEST_F(Removing, TheBytesAfterACtrlZStay) {
    // Holds three lines that look like a server, to show that they are neither listed nor
    // rewritten. The last byte, \xff, is not valid UTF-8 and must come through unchanged.
    const std::string tail =
        "\x1a"
        "notes\r\nDelta\r\nd\r\n4\r\n\xff";
    // The window already holds these three servers, so entry 1 still matches the file and the
    // removal is not refused.
    WorkingFolder::write("config.cfg", kThreeServers + tail);
    PickAndRemove(*form, 1);
    EXPECT_EQ(dialogs.messages(), std::vector<Text>{kRemoved});
    EXPECT_EQ(WorkingFolder::read("config.cfg"),
              Entries({{"Alfa", "10.0.0.1", "26001"}, {"Gamma", "10.0.0.3", "26003"}}) + tail);
    EXPECT_TRUE(LoopEndsByItself(3000));
}

// Two windows share one list: the removal waits for another writer, then
// reports the usual failure and changes nothing.
TEST_F(Removing, WaitsForAnotherWriterThenFails) {
    std::optional<files::WriteLock> otherWindow(std::in_place, "config.cfg");
    Q_EMIT form->serverChoice.comboBox()->activated(1);
    const ListView start = ViewOf(*form);
    form->removeServerButton.button()->click();
    EXPECT_EQ(dialogs.errors(), std::vector<Text>{"File access denied."});
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(WorkingFolder::read("config.cfg"), kThreeServers);
    EXPECT_EQ(ViewOf(*form), start);
    // Each pause lies between two attempts, so the removal gives up as the add does, after
    // kAttempts tries.
    EXPECT_EQ(sleeps.size(), static_cast<std::size_t>(files::WriteLock::kAttempts - 1));
    EXPECT_FALSE(LoopEndsByItself(100));
}

// An add in one window while a removal in another waits for the list: the
// removal reads the list after the add and keeps the added server.
TEST_F(Removing, AServerAddedByAnotherWindowMeanwhileIsKept) {
    // A second window in the same process with its own state. It writes the same three servers
    // again, so the first window's choice still matches.
    Restart other(kThreeServers);
    // Held by neither window: it stands for a third writer that makes the removal wait.
    std::optional<files::WriteLock> otherWindowBusy(std::in_place, "config.cfg");
    SetSleeperForTesting([&](unsigned ms) {
        sleeps.push_back(ms);
        if (sleeps.size() == 1) {
            // The lock must be free before the click below, since the other window's add takes it
            // too and would otherwise wait inside this wait.
            otherWindowBusy.reset();
            other.form.newServerName.setText("Delta");
            other.form.newServerAddress.setText("d");
            other.form.newServerPort.setText("4");
            other.form.addServerButton.button()->click();
        }
    });
    PickAndRemove(*form, 1);
    EXPECT_TRUE(dialogs.errors().empty());
    // Both windows report to the same dialogs. The add's message comes first, so the removal's is
    // the last one.
    EXPECT_EQ(dialogs.messages().back(), kRemoved);
    EXPECT_EQ(WorkingFolder::read("config.cfg"), Entries({{"Alfa", "10.0.0.1", "26001"},
                                                          {"Gamma", "10.0.0.3", "26003"},
                                                          {"Delta", "d", "4"}}));
    // The other window's pauses would be counted here as well, so a single one also shows that its
    // add did not have to wait.
    EXPECT_EQ(sleeps.size(), 1u);
}
