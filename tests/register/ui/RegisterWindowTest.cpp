// The register's window over a real register file: finding a player and what
// is known of him, the server's ban listing beside the register's bans, the
// journal and its export, the counts, and the register's switches.
#include <gmock/gmock.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "register/ActionsCsv.h"
#include "register/PlayerRegister.h"
#include "register/SystemUser.h"
#include "register/ui/RegisterWindow.h"
#include "register/ui/TrafficChart.h"
#include "support/ScriptedDialogs.h"
#include "support/WorkingFolder.h"
#include "ui/QtText.h"

using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

using namespace std::chrono_literals;

// The window asks for its server through a callback, and in these tests it gets this one.
const reg::RegisterServer kAlfa{.host = "10.0.0.1", .port = 26001, .name = "Alfa"};

// Only the number and the nick matter to these tests; the other columns of a slot are filled with
// fixed values.
PlayerSlot Player(const Text& id, const Text& nick) {
    return {.id = id, .nick = nick, .kills = "3", .deaths = "1", .ping = "40", .team = "IGI"};
}

// Reads a column from the top row down, as shown. A cell that has no item gives an empty text, so
// the tests cannot tell it from a cell that is there and blank.
std::vector<Text> Column(const QTableWidget* table, int column) {
    std::vector<Text> texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, column);
        texts.push_back(item != nullptr ? ui::FromQt(item->text()) : Text());
    }
    return texts;
}

// A window over a real register that already holds three players and two actions. The callbacks
// given to the window read the fixture's members when they are called, so a test can change `now`,
// `listing`, `listingFailure` or `onUnban` after the window is made and the next refresh or click
// sees it.
class RegisterWindowTest : public testing::Test {
protected:
    RegisterWindowTest() {
        // Anna and Bolek play from one address; Cezary from another.
        playerRegister.answeredPoll(kAlfa, now, {Player("0", "Anna"), Player("1", "Bolek")});
        // Addresses reach the register apart from the polls, matched by nick. The one address
        // shared here is what makes Anna and Bolek each other's aliases.
        playerRegister.addressesSeen(kAlfa, now, {{"Anna", "10.1.1.1"}, {"Bolek", "10.1.1.1"}});
        now += 3s;
        playerRegister.answeredPoll(kAlfa, now, {Player("0", "Anna"), Player("2", "Cezary")});
        playerRegister.addressesSeen(kAlfa, now, {{"Cezary", "10.9.9.9"}});
        // This action and the kick after it carry the same time, and the journal tests expect the
        // kick above it, the later entry first. Neither says who sent it; the journal then shows
        // the system's user.
        playerRegister.recordAction(kAlfa, {.at = now,
                                            .kind = reg::ActionKind::Command,
                                            .command = "sv listmaps",
                                            .reply = "Timberland\n"});
        playerRegister.recordAction(
            kAlfa, {.at = now, .kind = reg::ActionKind::Kick, .command = "sv kick 2", .reply = ""});
        // Made last, when the register has its data, so the window finds players and actions from
        // the start. Its clock is `now`, which moves only when a test moves it.
        window = std::make_unique<RegisterWindow>(
            playerRegister, [this] { return now; }, [] { return kAlfa; },
            BanTabActions{
                .readListing = [this](Text& why) -> std::optional<std::vector<ListedBan>> {
                    // The reason is filled in on each reading; it counts when the listing is empty
                    // of a value, which stands for one that could not be read.
                    why = listingFailure;
                    return listing;
                },
                .unban =
                    [this](int number, const Text& address) {
                        // Notes the call first and then lets the test play its effects. An empty
                        // std::function throws when it is called, so it is checked before.
                        unbanned.emplace_back(number, address);
                        if (onUnban) {
                            onUnban();
                        }
                    }});
    }

    // The order of these members matters, for they are destroyed from the last to the first: the
    // window goes while the register it refers to is still there, and the register closes its file
    // before the folder goes.
    WorkingFolder folder;
    reg::PlayerRegister playerRegister{std::filesystem::path(folder.path()) / "register.sqlite"};
    // A whole number of days after the epoch, so midnight UTC; the constructor moves it on by 3
    // seconds. Polls up to 56 seconds later would still fall in the same minute.
    reg::WallTime now = reg::WallTime{} + 24h * 365 * 55;
    // Without a value until a test sets one: a window that shows its bans before that is told the
    // listing could not be read.
    std::optional<std::vector<ListedBan>> listing;
    Text listingFailure;
    std::vector<std::pair<int, Text>> unbanned;
    // What the server and the register do on an unban, when set.
    std::function<void()> onUnban;
    std::unique_ptr<RegisterWindow> window;
    ScriptedDialogs dialogs;
};

TEST_F(RegisterWindowTest, APlayerFoundShowsHisAliasesSessionsAndNote) {
    window->showNick("Anna");
    EXPECT_EQ(window->tabs->currentIndex(), RegisterWindow::Players);
    EXPECT_THAT(Column(window->playerList, 0), ElementsAre("Anna"));
    EXPECT_THAT(Column(window->aliasList, 0), ElementsAre("Bolek"));
    EXPECT_THAT(Column(window->aliasList, 1), ElementsAre("10.1.1.1"));
    // Two polls 3 seconds apart both list Anna, so they make one session and not two.
    EXPECT_EQ(window->sessionList->rowCount(), 1);

    // The start of an address finds everyone who used it.
    window->playerSearch->setText(QStringLiteral("10.1."));
    // Cezary's address starts with 10.9. and stays out. The order of the two found is left open.
    EXPECT_THAT(Column(window->playerList, 0), testing::UnorderedElementsAre("Anna", "Bolek"));

    window->showNick("Anna");
    window->note->setPlainText(QStringLiteral("Zmienia nicki; uważać"));
    window->saveNoteButton->click();
    EXPECT_EQ(playerRegister.note("Anna"), PL("Zmienia nicki; uważać"));

    // Forgetting asks first; No keeps everything.
    dialogs.answers = {false, true};
    // The scripted answers are used up in turn: this click gets No and Anna is still found, the
    // next one gets Yes and takes her, her note and her row in the list.
    window->forgetButton->click();
    EXPECT_EQ(playerRegister.findPlayers("Anna").size(), 1u);
    window->forgetButton->click();
    EXPECT_TRUE(playerRegister.findPlayers("Anna").empty());
    EXPECT_EQ(playerRegister.note("Anna"), "");
    EXPECT_EQ(window->playerList->rowCount(), 0);
}

// A note typed is the player's: choosing another, or closing the window,
// saves it and says so; saving leaves nothing to save.
TEST_F(RegisterWindowTest, ANoteTypedIsKeptWhenAnotherPlayerIsChosen) {
    window->showNick("Anna");
    // Filling the box with a player's stored note must not count as typing, or just looking at
    // players would leave changes to save.
    EXPECT_FALSE(window->saveNoteButton->isEnabled()) << "nothing typed yet";
    window->note->setPlainText(QStringLiteral("Zmienia nicki"));
    EXPECT_TRUE(window->saveNoteButton->isEnabled());
    EXPECT_FALSE(window->noteStatus->text().isEmpty()) << "unsaved changes are shown";

    // Nothing is clicked between the typing and this choice, so the choice itself does the saving.
    // The status must name Anna, whose note was saved, and not Bolek, who is now shown.
    window->showNick("Bolek");
    EXPECT_EQ(playerRegister.note("Anna"), "Zmienia nicki");
    EXPECT_NE(window->noteStatus->text().indexOf(QStringLiteral("Anna")), -1)
        << ui::FromQt(window->noteStatus->text());
    // Bolek has no note yet. Were Anna's text left in the box, the next save would store it as
    // his.
    EXPECT_EQ(window->note->toPlainText(), QString());

    window->note->setPlainText(QStringLiteral("Kolega Anny"));
    window->saveNoteButton->click();
    EXPECT_EQ(playerRegister.note("Bolek"), "Kolega Anny");
    EXPECT_FALSE(window->saveNoteButton->isEnabled());
    EXPECT_NE(window->noteStatus->text().indexOf(QStringLiteral("Bolek")), -1);

    // A search that keeps him chosen keeps what is being typed.
    window->note->setPlainText(QStringLiteral("Kolega Anny, gra nocą"));
    // Reads the players again with Bolek still chosen. His stored note is older than what is in
    // the box, and loading it here would throw the typed text away.
    window->refreshPlayers();
    EXPECT_EQ(window->note->toPlainText(), QStringLiteral("Kolega Anny, gra nocą"));
    window->show();
    // The Save button is not touched after the last typing, so the note checked next can only have
    // been stored by the closing.
    window->close();
    EXPECT_EQ(playerRegister.note("Bolek"), PL("Kolega Anny, gra nocą"));

    // A register turned off keeps nothing, and says so.
    window->showNick("Bolek");
    window->registerEnabled->setChecked(false);
    window->note->setPlainText(QStringLiteral("nie dojdzie"));
    // The save is refused. The button stays enabled after it, since the text in the box is still
    // not in the file and can be saved once the register is on again.
    window->saveNoteButton->click();
    EXPECT_NE(window->noteStatus->text().indexOf(QStringLiteral("nie została zapisana")), -1)
        << ui::FromQt(window->noteStatus->text());
    EXPECT_TRUE(window->saveNoteButton->isEnabled());
    window->registerEnabled->setChecked(true);
    // Turning the register back on does not bring the refused text in; the note from before is
    // still the stored one. This is checked before another player is chosen, because that choice
    // saves what is typed.
    EXPECT_EQ(playerRegister.note("Bolek"), PL("Kolega Anny, gra nocą"));

    // A player forgotten takes his note along, typed or not.
    window->showNick("Cezary");
    window->note->setPlainText(QStringLiteral("do zapomnienia"));
    dialogs.answers = {true};
    // The typed text was never saved, and it has to be dropped with the player: saving it after he
    // is forgotten would bring a note of his back.
    window->forgetButton->click();
    EXPECT_EQ(playerRegister.note("Cezary"), "");
}

// The chosen player's bans on every server, the newest first; not those of
// another nick from the same address.
TEST_F(RegisterWindowTest, APlayersBansFromEveryServer) {
    const reg::RegisterServer beta{.host = "10.0.0.2", .port = 26001, .name = "Beta"};
    // All three bans have the same address and differ in server, nick, reason and time, so the
    // list below can only have been picked by nick.
    const auto ban = [&](const reg::RegisterServer& server, const Text& nick, const Text& reason,
                         reg::WallTime at) {
        playerRegister.addBan(server, {.at = at,
                                       .address = "10.1.1.1",
                                       .nick = nick,
                                       .playerNumber = 0,
                                       .reason = reason,
                                       .who = "admin",
                                       .limit = reg::BanLimit::Permanent});
    };
    ban(kAlfa, "Anna", "first", now);
    ban(beta, "Anna", "second", now + 1h);
    ban(kAlfa, "Bolek", "not hers", now + 2h);
    window->showNick("Anna");
    // Bolek's ban is the newest of the three; a list picked by address would show it on top.
    EXPECT_THAT(Column(window->playerBanList, 2), ElementsAre("second", "first"));
    EXPECT_THAT(Column(window->playerBanList, 1), ElementsAre("10.1.1.1", "10.1.1.1"));
}

TEST_F(RegisterWindowTest, TheServersListingBesideTheRegistersBans) {
    playerRegister.addBan(kAlfa, {.at = now,
                                  .address = "10.9.9.9",
                                  .nick = "Cezary",
                                  .playerNumber = 2,
                                  .reason = "cheating",
                                  .who = "admin",
                                  .limit = reg::BanLimit::Week});
    // The middle line is one that could not be read: it has no number and no address, only its raw
    // text, and it must still take its place in the table.
    listing = std::vector<ListedBan>{
        {.number = 1, .address = "10.5.5.5", .raw = "1: 10.5.5.5"},
        {.number = std::nullopt, .address = "", .raw = "?? something else"},
        {.number = 2, .address = "10.9.9.9", .raw = "2: 10.9.9.9"},
    };
    window->showTab(RegisterWindow::Bans);
    EXPECT_THAT(Column(window->banList, 0), ElementsAre("1", "?? something else", "2"));
    EXPECT_THAT(Column(window->banList, 2), ElementsAre("", "", "Cezary"));
    EXPECT_THAT(Column(window->banList, 3), ElementsAre("", "", "cheating"));

    // Only a line that was read can be lifted, by the number the server gave.
    window->banList->selectRow(1);
    // There is neither a number nor an address here to pass on to an unban.
    EXPECT_FALSE(window->unbanButton->isEnabled());
    window->banList->selectRow(2);
    ASSERT_TRUE(window->unbanButton->isEnabled());
    window->unbanButton->click();
    EXPECT_THAT(unbanned, ElementsAre(Pair(2, Text("10.9.9.9"))));

    // A listing that cannot be read says why and still shows the register's.
    listing.reset();
    listingFailure = "niezalogowany";
    // `why` carries the reason to the status line. The register's ban was not lifted, as no
    // onUnban is set in this test, so it is listed alone and its number is blank.
    window->refreshBansButton->click();
    EXPECT_EQ(ui::FromQt(window->banStatus->text()), "niezalogowany");
    EXPECT_THAT(Column(window->banList, 1), ElementsAre("10.9.9.9"));
    EXPECT_THAT(Column(window->banList, 0), ElementsAre(""));
}

// "Odbanuj" names the address and the player and asks first; once lifted,
// the ban is shown once, as the register's lifted ban, not as an entry too.
TEST_F(RegisterWindowTest, TheUnbanAsksFirstAndTheLiftedBanIsShownOnce) {
    // The id is kept so that the unban below can mark this very ban as lifted.
    const std::int64_t id = playerRegister.addBan(kAlfa, {.at = now,
                                                          .address = "10.9.9.9",
                                                          .nick = "Cezary",
                                                          .playerNumber = 2,
                                                          .reason = "cheating",
                                                          .who = "admin",
                                                          .limit = reg::BanLimit::Week});
    listing = std::vector<ListedBan>{
        {.number = 1, .address = "10.5.5.5", .raw = "1: 10.5.5.5"},
        {.number = 2, .address = "10.9.9.9", .raw = "2: 10.9.9.9"},
    };
    // Plays both sides of a successful unban: the server drops the entry, which is the last in its
    // listing, and the register marks its ban lifted. It runs inside the window's callback, so
    // both have changed before the window reads them again.
    onUnban = [&] {
        listing->pop_back();
        playerRegister.setBanState(id, reg::BanState::Lifted, now, reg::kLiftedByHand);
    };
    window->showTab(RegisterWindow::Bans);

    // No keeps the ban.
    dialogs.answers = {false};
    window->banList->selectRow(1);
    window->unbanButton->click();
    // The answer was No, so the callback must not have been reached at all.
    EXPECT_TRUE(unbanned.empty());
    // Only questions are picked out, and exactly one was put. It has to name both the address and
    // the nick, since the number alone does not tell the admin whom he is letting back in.
    const std::vector<Text> asked = dialogs.texts(ScriptedDialogs::Kind::Question);
    ASSERT_EQ(asked.size(), 1u);
    const Text question = asked[0];
    EXPECT_NE(question.find("10.9.9.9"), Text::npos) << question;
    EXPECT_NE(question.find("Cezary"), Text::npos) << question;

    dialogs.answers = {true};
    window->banList->selectRow(1);
    window->unbanButton->click();
    // The chosen row is 1 and the number passed is 2: it is the server's number that goes out, not
    // the place in the table.
    EXPECT_THAT(unbanned, ElementsAre(Pair(2, Text("10.9.9.9"))));
    EXPECT_THAT(Column(window->banList, 1), ElementsAre("10.5.5.5", "10.9.9.9"));
    EXPECT_THAT(Column(window->banList, 0), ElementsAre("1", ""));
}

// The file holds a fixed name for how a ban was lifted, and the window translates it. A ban that
// needs attention holds free text instead, which must be shown as it was written.
TEST_F(RegisterWindowTest, HowABanWasLiftedIsShownInTheProgramsLanguage) {
    struct Case {
        reg::BanState state;
        const char* how;    // as the file holds it
        const char* shown;  // the end of the state column
    };
    const Case cases[] = {
        {reg::BanState::Lifted, reg::kLiftedExpired, "(wygasł)"},
        {reg::BanState::Lifted, reg::kLiftedByHand, "(zdjęty ręcznie)"},
        {reg::BanState::NeedsAttention, "listed twice", ": listed twice"},
    };
    for (const Case& c : cases) {
        // The three bans share one time, so their order in the table says nothing, and each
        // expected ending is looked for in all the rows.
        const auto id =
            playerRegister.addBan(kAlfa, {.at = now, .address = "10.9.9.9", .nick = "Cezary"});
        playerRegister.setBanState(id, c.state, now, c.how);
    }
    window->showNick("Cezary");
    const std::vector<Text> states = Column(window->playerBanList, 4);
    ASSERT_EQ(states.size(), std::size(cases));
    for (const Case& c : cases) {
        EXPECT_TRUE(std::any_of(states.begin(), states.end(), [&](const Text& state) {
            // Only the end of the cell is compared, as other text comes before it. The length is
            // checked first: for a cell shorter than the ending the subtraction would not give a
            // valid start.
            return state.size() >= PL(c.shown).size() &&
                   state.substr(state.size() - PL(c.shown).size()) == PL(c.shown);
        })) << c.how;
    }
}

TEST_F(RegisterWindowTest, TheJournalFiltersAndExports) {
    // One second after the fixture's actions, so it heads the journal. It names its sender, and
    // the other two rows show the system's user in that column.
    playerRegister.recordAction(kAlfa, {.at = now + 1s,
                                        .kind = reg::ActionKind::Greeting,
                                        .command = "lo announce Witaj",
                                        .who = "ola"});
    window->showTab(RegisterWindow::Journal);
    EXPECT_THAT(Column(window->journalList, 3),
                ElementsAre("lo announce Witaj", "sv kick 2", "sv listmaps"));
    EXPECT_THAT(Column(window->journalList, 5),
                ElementsAre("ola", reg::SystemUserName(), reg::SystemUserName()))
        << "who sent it";

    // Every kind but the greetings, or one kind.
    const auto chooseKind = [&](int index) {
        window->journalKind->setCurrentIndex(index);
        // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so the
        // signal is sent by hand to make the window filter again.
        window->journalKind->activated(index);
    };
    // Entry 0 shows all kinds and entry 1 leaves the greetings out; the single kinds are looked up
    // by their shown name, so their order in the box does not matter.
    chooseKind(1);
    EXPECT_THAT(Column(window->journalList, 3), ElementsAre("sv kick 2", "sv listmaps"));
    chooseKind(window->journalKind->findText(ui::ToQt(reg::ActionKindName(reg::ActionKind::Kick))));
    EXPECT_THAT(Column(window->journalList, 3), ElementsAre("sv kick 2"));
    chooseKind(0);
    window->journalFilter->setText(QStringLiteral("Timber"));
    // "Timber" is not in the command but in the reply, "Timberland", so the filter searches the
    // replies as well.
    EXPECT_THAT(Column(window->journalList, 3), ElementsAre("sv listmaps"));

    Text why;
    const std::string csv = (std::filesystem::path(folder.path()) / "dziennik.csv").string();
    ASSERT_TRUE(window->exportJournal(csv, why)) << why;
    const std::string written = WorkingFolder::read(csv);
    // rfind with position 0 asks whether the text starts so: the UTF-8 byte order mark has to come
    // first and the quoted header right after it.
    EXPECT_EQ(written.rfind("\xEF\xBB\xBF\"time\",\"server\"", 0), 0u) << written;
    // The kind stands in the file under its stable name, directly before the sender, whatever
    // language the window shows.
    EXPECT_NE(written.find("\"command\",\"" + reg::SystemUserName().bytes()), std::string::npos)
        << "the stable kind, and who";
    EXPECT_NE(written.find("\"sv listmaps\""), std::string::npos) << written;
    // The "Timber" filter is still set, so the kick, hidden in the table, must be missing from the
    // file too.
    EXPECT_EQ(written.find("sv kick"), std::string::npos) << "the filter's rows only";

    // The folder does not exist and is not made: the export returns false and gives a reason that
    // can be shown.
    EXPECT_FALSE(window->exportJournal(folder.path() + "/no/such/folder/x.csv", why));
    EXPECT_FALSE(why.empty());

    // The export proposes the user's documents, not where the program was
    // started from.
    EXPECT_EQ(
        QFileInfo(window->proposedExportPath()).absolutePath(),
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath());
}

// "Bez automatyki" beside the note marks the chosen nick at once; each
// table that shows an address marks it from its row's context menu. The
// marks are read back as another player is chosen; a register turned off
// keeps nothing, and the box says what it holds.
TEST_F(RegisterWindowTest, TickingBezAutomatykiKeepsRulesOffThePlayer) {
    window->showNick("Anna");
    ASSERT_TRUE(window->exemptNick->isEnabled());
    EXPECT_FALSE(window->exemptNick->isChecked());
    window->exemptNick->click();
    // isExempt takes a nick and an address; the empty address asks about the nick alone. Bolek
    // shares Anna's address, so he would show up here if the box marked that as well.
    EXPECT_TRUE(playerRegister.isExempt("Anna", ""));
    EXPECT_FALSE(playerRegister.isExempt("Bolek", "")) << "her nick only, not her address";
    window->showNick("Bolek");
    EXPECT_FALSE(window->exemptNick->isChecked());
    window->showNick("Anna");
    // The box was blank for Bolek in between, so this tick was read from the register and not left
    // over from the click.
    EXPECT_TRUE(window->exemptNick->isChecked());

    // Her last address, from the players' list; the same address is
    // Bolek's shared one in her aliases.
    EXPECT_EQ(window->playerList->contextMenuPolicy(), Qt::ActionsContextMenu);
    // Two actions mark addresses: this one belongs to the players' list and acts on the last
    // address of the chosen player, while exemptSharedAddress belongs to the alias list and acts
    // on the address of the chosen alias.
    EXPECT_TRUE(window->playerList->actions().contains(window->exemptLastAddress));
    ASSERT_TRUE(window->exemptLastAddress->isEnabled());
    EXPECT_NE(window->exemptLastAddress->text().indexOf(QStringLiteral("10.1.1.1")), -1);
    window->exemptLastAddress->trigger();
    // Bolek's nick is not marked; he is exempt through the address alone.
    EXPECT_TRUE(playerRegister.isExempt("Bolek", "10.1.1.1"));
    EXPECT_FALSE(window->playerList->item(0, 1)->toolTip().isEmpty()) << "the cell says so";
    // The alias list shows the same address, so its cell has to change along with the one in the
    // players' list, without choosing the player again.
    EXPECT_FALSE(window->aliasList->item(0, 1)->toolTip().isEmpty());
    EXPECT_FALSE(window->exemptSharedAddress->isEnabled()) << "no alias chosen";
    window->aliasList->selectRow(0);
    ASSERT_TRUE(window->exemptSharedAddress->isEnabled());
    EXPECT_TRUE(window->exemptSharedAddress->isChecked()) << "marked from the other table";
    // The action is ticked already, so triggering it takes the mark away. Both tables stand for
    // one mark: the other action and the tooltip in the players' list must follow.
    window->exemptSharedAddress->trigger();
    EXPECT_FALSE(playerRegister.isExempt("Bolek", "10.1.1.1"));
    EXPECT_FALSE(window->exemptLastAddress->isChecked());
    EXPECT_TRUE(window->playerList->item(0, 1)->toolTip().isEmpty());

    // Unticked: the rules may act on her again.
    window->exemptNick->click();
    EXPECT_FALSE(playerRegister.isExempt("Anna", ""));

    window->registerEnabled->setChecked(false);
    window->exemptNick->click();
    // The click ticked the box, but nothing could be stored, so the window has to take the tick
    // back; left on, it would promise an exemption that the rules do not know of.
    EXPECT_FALSE(window->exemptNick->isChecked());
    EXPECT_NE(window->noteStatus->text().indexOf(QStringLiteral("Nie zapisano")), -1)
        << ui::FromQt(window->noteStatus->text());
    window->registerEnabled->setChecked(true);
    // The refused mark is not stored later either, when the register is turned on again.
    EXPECT_FALSE(playerRegister.isExempt("Anna", ""));
}

// A rule's action says it was a rule, and which, where the journal names
// who sent each command; what made it act is over its row.
TEST_F(RegisterWindowTest, TheJournalShowsARulesActionAndWhatMadeItAct) {
    // The sender is built by RuleWho, so the journal can tell a rule from a person and shows it as
    // "reguła ping". The facts have no column of their own; they are the tooltip of the row.
    playerRegister.recordAction(kAlfa, {.at = now + 1s,
                                        .kind = reg::ActionKind::Kick,
                                        .command = "sv kick 0",
                                        .who = reg::RuleWho("ping"),
                                        .facts = "ping 400, 410, 420 ms"});
    window->showTab(RegisterWindow::Journal);
    EXPECT_THAT(Column(window->journalList, 3),
                ElementsAre("sv kick 0", "sv kick 2", "sv listmaps"));
    EXPECT_THAT(Column(window->journalList, 5),
                ElementsAre(PL("reguła ping"), reg::SystemUserName(), reg::SystemUserName()));
    // The tooltip is set on each cell of the row, so it appears wherever the pointer rests. The
    // row below was sent by a person and has no facts, and so no tooltip.
    for (int column = 0; column < window->journalList->columnCount(); ++column) {
        EXPECT_NE(window->journalList->item(0, column)->toolTip().indexOf(
                      QStringLiteral("ping 400, 410, 420 ms")),
                  -1)
            << column;
        EXPECT_EQ(window->journalList->item(1, column)->toolTip(), QString()) << column;
    }
    // "410" is in neither the command nor the sender, so only a search through the facts can find
    // this row.
    window->journalFilter->setText(QStringLiteral("410"));
    EXPECT_THAT(Column(window->journalList, 3), ElementsAre("sv kick 0")) << "found by its facts";
}

TEST_F(RegisterWindowTest, SwitchesReachTheRegisterAndTheSettings) {
    window->retentionDays->setValue(30);
    window->registerEnabled->setChecked(false);
    // The switches act on the open register at once, with no button to confirm them, and the days
    // already set stay when it is turned off.
    EXPECT_FALSE(playerRegister.settings().enabled);
    EXPECT_EQ(playerRegister.settings().retentionDays, 30);
    // Read back from the stored settings and not from the window, as the next start of the program
    // would read them.
    const reg::RegisterSettings kept = LoadRegisterSettings();
    EXPECT_FALSE(kept.enabled);
    EXPECT_EQ(kept.retentionDays, 30);
    EXPECT_NE(window->fileLabel->text().indexOf(QStringLiteral("register.sqlite")), -1);
    window->registerEnabled->setChecked(true);
    EXPECT_TRUE(LoadRegisterSettings().enabled);
}

// Nothing stored yet (a first run) is the register's own defaults; a count of
// days stored out of bounds is read as it is and kept within them by the
// register.
TEST(RegisterSettingsStore, AFirstRunGetsTheRegistersDefaults) {
    // The same store that LoadRegisterSettings reads, opened here to set up its content directly.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zorbalin"),
                    QStringLiteral("zorbalin"));
    // Removes the whole group, with whatever an earlier test stored in it, so that the next
    // reading is a first run.
    store.remove(QStringLiteral("register"));
    // Writes the change out now, so that the settings read through another object see it.
    store.sync();
    const reg::RegisterSettings defaults;
    EXPECT_EQ(LoadRegisterSettings().enabled, defaults.enabled);
    EXPECT_EQ(LoadRegisterSettings().retentionDays, defaults.retentionDays);

    store.setValue(QStringLiteral("register/retentionDays"), 5000);
    store.sync();
    EXPECT_EQ(LoadRegisterSettings().retentionDays, 5000);
    WorkingFolder folder;
    const reg::PlayerRegister playerRegister(std::filesystem::path(folder.path()) / "r.sqlite",
                                             LoadRegisterSettings());
    // The stored 5000 comes back from the settings unchanged; it is the register that brings it
    // down to its upper limit, so a value written by hand cannot go past it.
    EXPECT_EQ(playerRegister.settings().retentionDays, reg::RegisterSettings::kMostDays);
    // Leaves the store as on a first run, so that the 5000 days do not reach the tests that
    // follow.
    store.remove(QStringLiteral("register"));
    store.sync();
}

// The time axis is labelled on the hour every three hours over a day, at
// each midnight over a week, every third over a month; the busiest hours
// are in the user's number format, empty where no poll was answered.
TEST_F(RegisterWindowTest, TheTrafficTabsAxisAndBusiestHours) {
    // Takes a copy of the default locale, so it has to stand before the default is changed; the
    // end of the test puts it back.
    const QLocale was;
    // Polish writes a decimal comma, so "2,5" can be expected below whatever the machine's own
    // locale is.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    // One minute after the fixture's polls, so it makes a second sample and stays within the same
    // hour.
    playerRegister.answeredPoll(kAlfa, now + 60s,
                                {Player("0", "Anna"), Player("1", "Bolek"), Player("2", "Cezary")});
    window->showTab(RegisterWindow::Traffic);
    // Entry 0 is a day, 1 a week and 2 a month. As with the journal's kinds, activated is emitted
    // by hand, and the ticks are read once the chart has the new span.
    const auto chooseRange = [&](int index) {
        window->trafficRange->setCurrentIndex(index);
        window->trafficRange->activated(index);
        return window->trafficChart->ticks();
    };
    // The ticks are checked in the machine's local time, since that is what the labels show.
    const auto local = [](const TrafficTick& tick) {
        return QDateTime::fromSecsSinceEpoch(tick.at);
    };

    const std::vector<TrafficTick> day = chooseRange(0);
    // 24 hours at one label every 3 hours make 8.
    ASSERT_EQ(day.size(), 8u);
    for (const TrafficTick& tick : day) {
        EXPECT_EQ(local(tick).time().minute(), 0) << ui::FromQt(tick.label);
        EXPECT_EQ(local(tick).time().hour() % 3, 0) << ui::FromQt(tick.label);
        EXPECT_EQ(tick.label, local(tick).toString(QStringLiteral("HH:mm")));
    }
    const std::vector<TrafficTick> week = chooseRange(1);
    ASSERT_EQ(week.size(), 7u);
    for (std::size_t i = 0; i < week.size(); ++i) {
        EXPECT_EQ(local(week[i]).time(), QTime(0, 0)) << ui::FromQt(week[i].label);
        EXPECT_EQ(week[i].label, local(week[i]).toString(QStringLiteral("dd.MM")));
        if (i > 0) {
            // Counted in calendar days and not in seconds: over a change of the clocks two
            // midnights are 23 or 25 hours apart.
            EXPECT_EQ(local(week[i - 1]).date().daysTo(local(week[i]).date()), 1);
        }
    }
    const std::vector<TrafficTick> month = chooseRange(2);
    // 30 days at one label every third day make 10.
    ASSERT_EQ(month.size(), 10u);
    EXPECT_EQ(local(month[0]).date().daysTo(local(month[1]).date()), 3);

    // Two players in one minute, three in the next: 2.5 on that hour.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    // Qt numbers Monday as 1, and the table's first row is Monday.
    const int row = at.date().dayOfWeek() - 1;
    const int hour = at.time().hour();
    // The samples of the hour are 2 and 3, and (2 + 3) / 2 is 2.5. The locale's comma shows that
    // the cell was formatted for the user.
    EXPECT_EQ(window->busiestHours->item(row, hour)->text(), QStringLiteral("2,5"));
    // No poll was answered in the next hour, so its cell is blank and not 0. After hour 23 the
    // remainder leads back to hour 0 of the same row.
    EXPECT_EQ(window->busiestHours->item(row, (hour + 1) % 24)->text(), QString());
    QLocale::setDefault(was);
}

TEST(TrafficPoints, EveryMinuteOverADayTheHighestOfEachHourOverMore) {
    // A whole number of days after the epoch, so the span starts exactly on an hour and the
    // samples below fall into hours that are easy to count.
    const reg::WallTime day = reg::WallTime{} + 24h * 20000;
    const std::vector<reg::CountSample> samples = {
        {.minute = day - 1min, .highest = 9, .last = 9},  // before the span
        {.minute = day, .highest = 3, .last = 2},
        {.minute = day + 1min, .highest = 5, .last = 5},
        {.minute = day + 2h, .highest = 1, .last = 1},
    };
    const qint64 at =
        std::chrono::duration_cast<std::chrono::seconds>(day.time_since_epoch()).count();
    // Over a day each sample in the span is a point of its own, with the highest count and not the
    // last: the first gives 3, not 2. The sample one minute before the start is left out.
    EXPECT_THAT(TrafficPoints(samples, day, day + 24h),
                ElementsAre(Pair(at, 3), Pair(at + 60, 5), Pair(at + 7200, 1)));
    // Over a week the samples of one hour become one point at the start of that hour: 3 and 5 give
    // 5. The hour between has no samples and gets no point, rather than a 0.
    EXPECT_THAT(TrafficPoints(samples, day, day + 24h * 7),
                ElementsAre(Pair(at, 5), Pair(at + 7200, 1)));
}

}  // namespace
