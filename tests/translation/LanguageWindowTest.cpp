// The window in each language: with Polish chosen it shows exactly the
// program's original texts, with English chosen the English ones, across
// the controls, the boxes, the information lines and what is sent to the
// players. One table, each text beside the step that shows it.
#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QMessageBox>

#include <functional>

#include "admin/WelcomeAnnouncements.h"
#include "channel/SocketFailure.h"
#include "translation/LanguageFixture.h"
#include "ui/QtText.h"

namespace {

// The table's steps are lambdas that get the fixture as a SpotCheck&. A protected member of a base
// could not be reached through such a reference, even inside the test's body, so the names they
// use are declared public again here.
class SpotCheck : public LanguageWindow {
public:
    // For the table's steps.
    using AdminFixture::listing;
    using AdminFixture::logIn;
    using AdminFixture::poll;
    using FormFixture::channel;
    using FormFixture::dialogs;
    using FormFixture::form;

    // With no box shown, back() on the empty list would be undefined. The placeholder matches no
    // expected text, so the row fails with a readable message instead.
    Text lastBox() const {
        return dialogs.shown.empty() ? Text("(no box)") : dialogs.shown.back().text;
    }
    Text lastAdminLine() const {
        const std::vector<Text> lines = form->adminOutput.lines();
        return lines.empty() ? Text("(no line)") : lines.back();
    }
};

// One row: shown performs the step on the window and returns a text in the code page, while the
// expected texts are UTF-8 literals of which Expected() picks one. The row's name in a failure is
// what.
struct Case {
    const char* what;
    std::function<Text(SpotCheck&)> shown;
    const char* polish;
    const char* english;
};

}  // namespace

TEST_P(SpotCheck, EveryAreaShowsTheChosenLanguage) {
    ASSERT_EQ(chosen, GetParam());
    const Case cases[] = {
        {"the pause button", [](SpotCheck& t) { return t.form->pauseButton.caption(); }, "Pauza",
         "Pause"},
        {"the pause button once paused",
         [](SpotCheck& t) {
             t.form->pauseClicked();
             return t.form->pauseButton.caption();
         },
         "Start", "Start"},
        {"the add button", [](SpotCheck& t) { return t.form->addServerButton.caption(); },
         "Dodaj do listy", "Add to list"},
        {"the remove button", [](SpotCheck& t) { return t.form->removeServerButton.caption(); },
         "Usuń z listy", "Remove from list"},
        {"the address label", [](SpotCheck& t) { return t.form->newServerAddressLabel.caption(); },
         "Adres", "Host"},
        {"the password label", [](SpotCheck& t) { return t.form->passwordLabel.caption(); },
         "Wprowadz rcon (opcjonalnie)", "Rcon password (optional)"},
        {"the login button", [](SpotCheck& t) { return t.form->loginButton.caption(); }, "Zaloguj",
         "Log in"},
        {"the send button", [](SpotCheck& t) { return t.form->sendCommandButton.caption(); },
         "Wyślij komende", "Send command"},
        // "At 30 s intervals": "Every" has no room before the seconds' box.
        {"the repeat interval's first word",
         [](SpotCheck& t) { return t.form->repeatEveryLabel.caption(); }, "Co", "At"},
        {"the repeat interval's unit",
         [](SpotCheck& t) { return t.form->repeatSecondsLabel.caption(); }, "Sekund",
         "s intervals"},
        {"the cell menu's copy item", [](SpotCheck& t) { return t.form->copyItem.caption(); },
         "Kopiuj do schowka", "Copy to clipboard"},
        {"a player column's header", [](SpotCheck& t) { return t.form->conspGrid.cell(2, 0); },
         "Zabójstwa", "Kills"},
        {"the help box",
         [](SpotCheck& t) {
             // Only the start of the long text is compared. The cut counts code page bytes, one
             // for each letter: "Program wyświetla liste gra" has 27 of them but 28 in UTF-8, so
             // it must come before the conversion.
             t.form->helpClicked();
             return t.lastBox().substr(0, 27);
         },
         "Program wyświetla liste gra", "Shows the players on the ch"},
        {"adding with empty fields",
         [](SpotCheck& t) {
             t.form->addServerClicked();
             return t.lastBox();
         },
         "Nie wypełniłeś wszystkich pól!", "Fill in all three fields!"},
        {"the question before a server is removed",
         [](SpotCheck& t) {
             // The answer is queued first because the question comes up during the click. Caption
             // and text are joined so that one row checks both.
             t.dialogs.answers.push_back(false);
             t.form->removeServerClicked();
             return t.dialogs.shown.empty()
                        ? Text("(no box)")
                        : t.dialogs.shown.back().caption + " | " + t.dialogs.shown.back().text;
         },
         "Ostrzeżenie | Czy na pewno chcesz usunąć serwer Alfa ?",
         "Warning | Remove the server Alfa from the list?"},
        {"the first information line",
         [](SpotCheck& t) {
             t.poll(StatusReplyBuilder());
             return t.form->serverInfo.line(0);
         },
         "Info o serwerze:", "Server info:"},
        {"an information line with a flag",
         [](SpotCheck& t) {
             t.poll(StatusReplyBuilder());
             return t.form->serverInfo.line(8);
         },
         "Auto równoważenie drużyn: TAK", "Auto team balance: Yes"},
        {"the rounds won",
         [](SpotCheck& t) {
             t.poll(StatusReplyBuilder());
             return t.form->conspRoundsWon.caption();
         },
         "Consp - liczba wygranych rund: 2", "Consp - rounds won: 2"},
        {"a failed poll",
         [](SpotCheck& t) {
             // The failure has to be waiting before the tick that receives it. Its message is read
             // from the last line, whatever number of lines stands above it.
             t.channel->queueReceiveFailure(SocketFailure(10054));
             t.form->pollTick();
             return t.form->serverInfo.line(t.form->serverInfo.lineCount() - 1);
         },
         "Wystąpił błąd połączenia! Ponawiam(0)", "Connection error! Retrying (0)"},
        {"a refused login",
         [](SpotCheck& t) {
             t.form->password.setText("zle");
             t.channel->queueReceive("short");
             t.form->loginClicked();
             return t.lastAdminLine();
         },
         "Brak dostępu - Złe hasło.", "Access denied: wrong password."},
        {"an empty command",
         [](SpotCheck& t) {
             // The login leaves its own line as the last one. The empty command then raises a box
             // and adds no line, which is why the row compares both.
             t.logIn();
             t.form->sendCommandClicked();
             return t.lastAdminLine() + " / " + t.lastBox();
         },
         "Zalogowany / Podaj komende!", "Logged in / Type a command!"},
        {"the greeting sent to a joining player",
         [](SpotCheck& t) {
             t.logIn();
             t.poll(listing({"Anna"}));
             // Drops what was sent up to here, so that front() is the first text of the welcome
             // tick. The poll has to precede the tick, as its list names the player to greet.
             t.channel->clearSent();
             t.form->welcomeTick();
             const std::vector<Text> sent = t.channel->sentTexts();
             return sent.empty() ? Text("(nothing sent)") : sent.front();
         },
         "/lo announce (\"Witaj Anna ;)\")", "/lo announce (\"Welcome, Anna ;)\")"},
        // Qt's own boxes (the question before a player is forgotten, the
        // export's file dialog) speak the window's language too.
        {"a standard button of Qt's",
         [](SpotCheck&) {
             // The box is never shown: its standard buttons have their texts as soon as they are
             // set. The ampersand in them marks the shortcut letter.
             QMessageBox box;
             box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
             return ui::FromQt(box.button(QMessageBox::Yes)->text() + QStringLiteral(" / ") +
                               box.button(QMessageBox::No)->text());
         },
         "&Tak / &Nie", "&Yes / &No"},
    };
    for (const Case& c : cases) {
        // Steps pause the window, log in or make a poll fail, so each row starts with a reopened
        // one and must not count on an earlier row. Both sides become UTF-8 so that a failure
        // prints readable Polish letters.
        reopen();
        EXPECT_EQ(cp1250::ToUtf8(c.shown(*this)), cp1250::ToUtf8(Expected(c.polish, c.english)))
            << c.what;
    }
}

// Runs the whole table once for each language and ends the test's name with it, as in "/pl".
// Expected() gives Polish for everything but "en", so a third language needs its own text in Case
// first.
INSTANTIATE_TEST_SUITE_P(Language, SpotCheck,
                         testing::Values(QStringLiteral("pl"), QStringLiteral("en")), LanguageName);
