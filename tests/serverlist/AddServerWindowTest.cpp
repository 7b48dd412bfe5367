// Adding a server: the three fields appended to config.cfg, the refusals, and
// what the window keeps.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <optional>

#include "base/IntegerText.h"
#include "files/TextFile.h"
#include "serverlist/ServerListFile.h"
#include "support/ListFixture.h"

namespace {

// Expected word for word after an add that succeeds. The refusal cases also use it to show that a
// full list gives some other message.
const Text kAdded =
    PL("Podany serwer został dopisany do listy. Zrestartuj program aby wprowadzić zmiany.");
const Text kMissingField = PL("Nie wypełniłeś wszystkich pól!");

// Builds a list of count entries numbered from 0, so Numbered(30) ends with "S29", "h29",
// "260029". The ports are plain text made by joining, and from entry 10 on they have six digits.
std::string Numbered(int count) {
    std::vector<std::vector<Text>> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back({"S" + IntToText(i), "h" + IntToText(i), "2600" + IntToText(i)});
    }
    return Entries(entries);
}

// One state of config.cfg, the texts typed in, and what the file and a fresh load must show
// afterwards. An empty names list means the names are not compared, which spares the thirty-entry
// case from spelling them all out.
struct AddCase {
    const char* name;
    std::string before;
    // In the order add() takes them: name, address, port.
    Text fields[3];
    // What follows `before` in the file afterwards; nothing when refused.
    std::string appended;
    // The entries loading finds afterwards: the names, and the fields of the
    // last one.
    std::vector<Text> names;
    ServerEntry last;
};

// Drives the window through its own edits and button, so each test runs the real click handling
// and not a function behind it.
class Adding : public FormFixture {
protected:
    // Setting a text replaces what the edit held. This matters because the window keeps its texts
    // after an add, and the loops reuse one form for many cases.
    void add(const Text& name, const Text& address, const Text& port) {
        form->newServerName.setText(name);
        form->newServerAddress.setText(address);
        form->newServerPort.setText(port);
        form->addServerButton.button()->click();
    }
};

}  // namespace

// Each case puts a new config.cfg under the same running window. The add therefore has to work
// from the file as it is now, not from the table loaded at the start.
TEST_F(Adding, AppendsThreeLinesAndKeepsEveryEntryInItsPlace) {
    // The file ends right after the port. The appended part must begin with a line break, or the
    // port and the new name would merge into "26001Beta".
    const std::string noBreak = "Alfa\r\n10.0.0.1\r\n26001";
    // An entry is three lines and loading counts in threes, so a new entry must start at a
    // multiple of three. With nine lines and one empty one there are ten: two more line breaks
    // make twelve, and the new entry becomes the fifth, after one with an empty name. Five lines
    // with the last unfinished need one break to end "b" and one for the empty port. Existing LF
    // line ends stay, while added lines end in CR LF. Line breaks inside a field are dropped,
    // since each would shift all lines after it.
    const AddCase cases[] = {
        {"filled",
         kThreeServers,
         {"Delta", "10.0.0.4", "26004"},
         "Delta\r\n10.0.0.4\r\n26004\r\n",
         {"Alfa", "Beta", "Gamma", "Delta"},
         {"Delta", "10.0.0.4", "26004"}},
        {"blanks count as filled",
         kThreeServers,
         {" ", " ", " "},
         " \r\n \r\n \r\n",
         {"Alfa", "Beta", "Gamma", " "},
         {" ", " ", " "}},
        {"a port that is no number",
         kThreeServers,
         {"Epsilon", "eps.example", "port?"},
         "Epsilon\r\neps.example\r\nport?\r\n",
         {"Alfa", "Beta", "Gamma", "Epsilon"},
         {"Epsilon", "eps.example", "port?"}},
        {"bytes kept",
         kThreeServers,
         {PL("Łódź & <b>"), "\x81\xff", "\t26004"},
         (PL("Łódź & <b>") + "\r\n\x81\xff\r\n\t26004\r\n").bytes(),
         {"Alfa", "Beta", "Gamma", PL("Łódź & <b>")},
         {PL("Łódź & <b>"), "\x81\xff", "\t26004"}},
        {"pasted line breaks",
         kThreeServers,
         {"Del\r\nta", "10.0.0.4\n", "\r26004"},
         "Delta\r\n10.0.0.4\r\n26004\r\n",
         {"Alfa", "Beta", "Gamma", "Delta"},
         {"Delta", "10.0.0.4", "26004"}},
        {"last line without a line break",
         noBreak,
         {"Beta", "b", "2"},
         "\r\nBeta\r\nb\r\n2\r\n",
         {"Alfa", "Beta"},
         {"Beta", "b", "2"}},
        {"lines ending in LF",
         "Alfa\n10.0.0.1\n26001\n",
         {"Beta", "b", "2"},
         "Beta\r\nb\r\n2\r\n",
         {"Alfa", "Beta"},
         {"Beta", "b", "2"}},
        {"one empty line after the last port",
         kThreeServers + "\r\n",
         {"Delta", "d", "4"},
         "\r\n\r\nDelta\r\nd\r\n4\r\n",
         {"Alfa", "Beta", "Gamma", "", "Delta"},
         {"Delta", "d", "4"}},
        {"four lines",
         "A\r\na\r\n1\r\nB\r\n",
         {"C", "c", "3"},
         "\r\n\r\nC\r\nc\r\n3\r\n",
         {"A", "B", "C"},
         {"C", "c", "3"}},
        {"five lines, the last without a line break",
         "A\r\na\r\n1\r\nB\r\nb",
         {"C", "c", "3"},
         "\r\n\r\nC\r\nc\r\n3\r\n",
         {"A", "B", "C"},
         {"C", "c", "3"}},
        {"an empty file", "", {"A", "a", "1"}, "A\r\na\r\n1\r\n", {"A"}, {"A", "a", "1"}},
        {"thirty entries",
         Numbered(30),
         {"Last", "l", "9"},
         "Last\r\nl\r\n9\r\n",
         {},
         {"Last", "l", "9"}},
    };
    const ListView start = ViewOf(*form);
    for (const AddCase& c : cases) {
        // The dialog record is shared by all cases. Without clearing it, the exact comparison
        // below would also see the messages of earlier cases.
        dialogs.shown.clear();
        WorkingFolder::write("config.cfg", c.before);
        add(c.fields[0], c.fields[1], c.fields[2]);
        EXPECT_EQ(dialogs.messages(), std::vector<Text>{kAdded}) << c.name;
        // messages() holds one kind of dialog. The total count also rules out an error box or a
        // question shown beside it.
        EXPECT_EQ(dialogs.shown.size(), 1u) << c.name;
        // A byte comparison: what was in the file must come first and unchanged, whatever its line
        // ends.
        EXPECT_EQ(WorkingFolder::read("config.cfg"), c.before + c.appended) << c.name;

        ServerTable loaded;
        const int count = LoadServerList("config.cfg", loaded);
        // Has to stop the test here, because count - 1 is used as an index below and a count of 0
        // would turn into a huge std::size_t.
        ASSERT_GT(count, 0) << c.name;
        if (!c.names.empty()) {
            EXPECT_EQ(
                std::vector<Text>(loaded.serverNames.begin(), loaded.serverNames.begin() + count),
                c.names)
                << c.name;
        }
        // The new entry must be the last one loaded. With the extra empty line, count is 5 and
        // Delta sits at index 4.
        const auto last = static_cast<std::size_t>(count - 1);
        EXPECT_EQ(loaded.serverNames[last], c.last.name) << c.name;
        EXPECT_EQ(loaded.serverAddresses[last], c.last.address) << c.name;
        EXPECT_EQ(loaded.serverPorts[last], c.last.port) << c.name;

        // The edits keep exactly what was set, so "Del\r\nta" is still there although the file
        // received "Delta".
        EXPECT_EQ(form->newServerName.text(), c.fields[0])
            << c.name << ": the fields keep their texts";
        EXPECT_EQ(form->newServerPort.text(), c.fields[2]) << c.name;
    }
    EXPECT_EQ(ViewOf(*form), start) << "combo, targets and poll are not touched";
    // Index 3 is the first slot after the three loaded servers, where the new one would appear if
    // the add also changed the table in memory.
    EXPECT_EQ(state.serverTable.serverNames[3], "") << "the table stays as loaded";
}

// Refusals must leave the file and the window as they were and show a single message. Together
// with the thirty-entry case above, which is accepted, this fixes the limit at 31 entries.
TEST_F(Adding, RefusesEmptyFieldsAndAFullList) {
    struct Refusal {
        const char* name;
        std::string before;
        Text fields[3];
        // Chooses which of the two refusals is expected: the full list or the missing field.
        bool full;
    };
    // A name of "\r\n" counts as empty, so the check looks at the text after line breaks are
    // dropped; a single blank passes it. Thirty entries and one empty line are refused because
    // that line already begins entry 31, and the new server would be number 32.
    const Refusal cases[] = {
        {"no name", kThreeServers, {"", "a", "1"}, false},
        {"no address", kThreeServers, {"N", "", "1"}, false},
        {"no port", kThreeServers, {"N", "a", ""}, false},
        {"nothing", kThreeServers, {"", "", ""}, false},
        {"a name of line breaks only", kThreeServers, {"\r\n", "a", "1"}, false},
        {"thirty-one entries", Numbered(31), {"N", "a", "1"}, true},
        {"thirty entries and an empty line", Numbered(30) + "\r\n", {"N", "a", "1"}, true},
        {"forty entries", Numbered(40), {"N", "a", "1"}, true},
    };
    const ListView start = ViewOf(*form);
    for (const Refusal& c : cases) {
        dialogs.shown.clear();
        WorkingFolder::write("config.cfg", c.before);
        add(c.fields[0], c.fields[1], c.fields[2]);
        ASSERT_EQ(dialogs.messages().size(), 1u) << c.name;
        EXPECT_EQ(dialogs.shown.size(), 1u) << c.name;
        const Text message = dialogs.messages()[0];
        // For a full list the test asks for one word of the message, not its exact wording.
        if (c.full) {
            EXPECT_NE(message, kAdded) << c.name;
            EXPECT_NE(message.find(PL("pełna")), Text::npos) << c.name << ": " << message;
        } else {
            EXPECT_EQ(message, kMissingField) << c.name;
        }
        EXPECT_EQ(WorkingFolder::read("config.cfg"), c.before) << c.name << ": file untouched";
    }
    EXPECT_EQ(ViewOf(*form), start);
}

TEST_F(Adding, FileFailuresReachTheDefaultErrorBox) {
    const ListView start = ViewOf(*form);

    ::unlink("config.cfg");
    add("Delta", "d", "4");
    EXPECT_EQ(dialogs.errors(), std::vector<Text>{"File not found."});
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_FALSE(files::Exists("config.cfg")) << "appending never creates the file";

    dialogs.shown.clear();
    WorkingFolder::write("config.cfg", kThreeServers);
    // Set just before the add, so that the add's own write is the one that fails. The file exists
    // this time, so the failure comes after opening it.
    files::FailNextOperationForTesting(files::Operation::Write, ENOSPC);
    add("Delta", "d", "4");
    EXPECT_EQ(dialogs.errors(), std::vector<Text>{"Disk full."});
    EXPECT_TRUE(dialogs.messages().empty()) << "no restart message after a failure";

    EXPECT_EQ(ViewOf(*form), start);
}

TEST_F(Adding, TheNextStartListsTheAddedServerLast) {
    add(PL("Zażółć"), "zz.example", "27000");
    // A second state shares nothing in memory with the first window, so the fourth server can
    // reach it through config.cfg alone.
    ProgramState next;
    MainWindow restarted(next, std::make_unique<ScriptedChannel>());
    restarted.windowCreated();
    // Stops the test if the entry is absent, since item 3 is read next.
    ASSERT_EQ(restarted.serverChoice.count(), 4);
    EXPECT_EQ(restarted.serverChoice.item(3), PL("Zażółć"));
    EXPECT_EQ(next.serverTable.serverAddresses[3], "zz.example");
    EXPECT_EQ(next.serverTable.serverPorts[3], "27000");
    EXPECT_EQ(form->serverChoice.count(), 3) << "the running window keeps its list";
}

// Goes through the clipboard and Ctrl+V instead of setText, to cover the path a user's paste
// takes. The breaks must survive in the edit and disappear when the entry is written.
TEST_F(Adding, LineBreaksPastedIntoTheFieldsAreLeftOut) {
    const std::pair<ui::LineEdit*, const char*> pastes[] = {
        {&form->newServerName, "Del\r\nta\r\n"},
        {&form->newServerAddress, "10.0.0.4\n"},
        {&form->newServerPort, "\r\n26004"},
    };
    for (const auto& [edit, text] : pastes) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        edit->lineEdit()->setFocus();
        QTest::keyClick(edit->lineEdit(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(edit->text(), text) << "the edit keeps what was pasted";
    }
    form->addServerButton.button()->click();
    EXPECT_EQ(dialogs.messages(), std::vector<Text>{kAdded});
    EXPECT_EQ(WorkingFolder::read("config.cfg"), kThreeServers + "Delta\r\n10.0.0.4\r\n26004\r\n");
}

// Loading stops at a Ctrl-Z (a list made with "copy con" ends so): the new
// entry goes before it, where loading finds it, and the bytes from the
// Ctrl-Z on stay as they were.
TEST_F(Adding, ANewEntryGoesBeforeACtrlZ) {
    struct Case {
        const char* why;
        std::string before;
        std::string after;
        std::vector<Text> names;
    };
    const std::string delta = "Delta\r\nd\r\n4\r\n";
    // Loading ends at the Ctrl-Z, so padding is counted from the lines before it. "Be" is an
    // unfinished fourth line: one break ends it and two more stand for its address and port, then
    // Delta follows at line seven. The literals are split after \x1a because a hex escape takes in
    // every hex digit that follows, such as the "A" of "Alfa".
    const Case cases[] = {
        {"a Ctrl-Z at the end",
         kThreeServers + "\x1a",
         kThreeServers + delta + "\x1a",
         {"Alfa", "Beta", "Gamma", "Delta"}},
        {"bytes after the Ctrl-Z",
         kThreeServers + "\x1a" + "Old\r\nold.example\r\n1\r\n\xff",
         kThreeServers + delta + "\x1a" + "Old\r\nold.example\r\n1\r\n\xff",
         {"Alfa", "Beta", "Gamma", "Delta"}},
        {"a Ctrl-Z inside a line",
         "Alfa\r\na\r\n1\r\nBe\x1a"
         "ta\r\n",
         "Alfa\r\na\r\n1\r\nBe\r\n\r\n\r\n" + delta +
             "\x1a"
             "ta\r\n",
         {"Alfa", "Be", "Delta"}},
        {"lines ending in LF stay so",
         "Alfa\na\n1\n\x1a",
         "Alfa\na\n1\n" + delta + "\x1a",
         {"Alfa", "Delta"}},
        {"a Ctrl-Z first",
         "\x1a"
         "Alfa\r\n",
         delta + "\x1a"
                 "Alfa\r\n",
         {"Delta"}},
    };
    for (const Case& c : cases) {
        dialogs.shown.clear();
        WorkingFolder::write("config.cfg", c.before);
        add("Delta", "d", "4");
        EXPECT_EQ(dialogs.messages(), std::vector<Text>{kAdded}) << c.why;
        EXPECT_EQ(WorkingFolder::read("config.cfg"), c.after) << c.why;
        ServerTable loaded;
        const int count = LoadServerList("config.cfg", loaded);
        EXPECT_EQ(std::vector<Text>(loaded.serverNames.begin(), loaded.serverNames.begin() + count),
                  c.names)
            << c.why;
        // Putting text in the middle of a file means writing the rest anew; no helper file may
        // remain from that.
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"config.cfg"}) << c.why;
    }
}

// Two windows share one list: while another writer holds it, adding waits a
// little, then reports the usual failure and leaves the file alone.
TEST_F(Adding, WaitsForAnotherWriterThenFails) {
    // Kept in an optional so that the second half can release the lock from inside the sleeper.
    std::optional<files::WriteLock> otherWindow(std::in_place, "config.cfg");
    add("Delta", "d", "4");
    EXPECT_EQ(dialogs.errors(), std::vector<Text>{"File access denied."});
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(WorkingFolder::read("config.cfg"), kThreeServers);
    // There is one pause between two attempts and none after the last, hence one fewer than
    // kAttempts.
    EXPECT_EQ(sleeps.size(), static_cast<std::size_t>(files::WriteLock::kAttempts - 1));

    // The other writer finishes its change while this one waits: both stay.
    dialogs.shown.clear();
    sleeps.clear();
    // Runs inside the waiting add. At the first pause it plays the other writer: it changes the
    // file while the lock is still held, then lets go.
    SetSleeperForTesting([&](unsigned ms) {
        sleeps.push_back(ms);
        if (sleeps.size() == 1) {
            WorkingFolder::write("config.cfg", kThreeServers + "Other\r\no\r\n9\r\n");
            otherWindow.reset();
        }
    });
    add("Delta", "d", "4");
    EXPECT_EQ(dialogs.messages(), std::vector<Text>{kAdded});
    // Delta after Other shows that the add looks at the file once it has the lock. An end position
    // found earlier would be out of date.
    EXPECT_EQ(WorkingFolder::read("config.cfg"),
              kThreeServers + "Other\r\no\r\n9\r\nDelta\r\nd\r\n4\r\n");
    EXPECT_EQ(sleeps.size(), 1u);
}
