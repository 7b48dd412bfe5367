#pragma once

#include "ui/WidgetsOnly.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "base/Text.h"
#include "register/PlayerRegister.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class TrafficChart;

// One line of the server's ban listing as the "Bany" tab shows it.
struct ListedBan {
    std::optional<int> number;  // none: a line that could not be read, shown raw
    Text address;
    Text raw;
};

// What the "Bany" tab asks of the main window, which holds the channel and
// the login.
struct BanTabActions {
    // The server's listing now; none when it cannot be read (not logged in,
    // no answer), with the reason in `why`.
    std::function<std::optional<std::vector<ListedBan>>(Text& why)> readListing;
    // Lifts the ban of the entry as the listing numbers it; the tab reads the
    // listing again afterwards.
    std::function<void(int number, const Text& address)> unban;
};

// "Rejestr graczy": what the register knows of the players (their names,
// addresses, sessions and notes), the server's bans beside the register's
// record of them, the player counts over time and the journal of what was
// sent, with the register's own switches. A window of its own beside the
// main one; it reads the register when asked and never polls.
class RegisterWindow : public QWidget {
public:
    enum Tab { Players, Bans, Traffic, Journal };

    RegisterWindow(reg::PlayerRegister& playerRegister, std::function<reg::WallTime()> now,
                   std::function<reg::RegisterServer()> currentServer, BanTabActions banActions);
    ~RegisterWindow() override;

    // Shows the window on the "Gracze" tab with this nick found and chosen.
    void showNick(const Text& nick);
    // Shows the window on a tab, read afresh.
    void showTab(Tab tab);

    // Rereads what the tab shows.
    void refreshPlayers();
    void refreshBans();
    void refreshTraffic();
    void refreshJournal();
    // The journal as CSV into a file (UTF-8 path); false with `why` when it
    // cannot be written.
    bool exportJournal(const std::string& utf8Path, Text& why);
    // Where "Eksportuj CSV…" proposes to write: the user's documents.
    QString proposedExportPath() const;

    // The controls, public for the tests as the main window's are.
    QTabWidget* tabs = nullptr;
    // Gracze
    QLineEdit* playerSearch = nullptr;
    QTableWidget* playerList = nullptr;
    QTableWidget* aliasList = nullptr;
    QTableWidget* sessionList = nullptr;
    QTableWidget* playerBanList = nullptr;
    QPlainTextEdit* note = nullptr;
    // The rules of zorbalin-watch never act on the chosen player; saved
    // when ticked.
    QCheckBox* exemptNick = nullptr;
    // The same for an address: the chosen player's last one, or the chosen
    // alias's shared one (each table's context menu).
    QAction* exemptLastAddress = nullptr;
    QAction* exemptSharedAddress = nullptr;
    QPushButton* saveNoteButton = nullptr;
    QLabel* noteStatus = nullptr;
    QPushButton* forgetButton = nullptr;
    // Bany
    QTableWidget* banList = nullptr;
    QLabel* banStatus = nullptr;
    QPushButton* refreshBansButton = nullptr;
    QPushButton* unbanButton = nullptr;
    // Ruch
    QComboBox* trafficServer = nullptr;
    QComboBox* trafficRange = nullptr;
    TrafficChart* trafficChart = nullptr;
    QTableWidget* busiestHours = nullptr;
    // Dziennik
    QComboBox* journalServer = nullptr;
    QComboBox* journalKind = nullptr;
    QLineEdit* journalFilter = nullptr;
    QTableWidget* journalList = nullptr;
    QPushButton* exportButton = nullptr;
    // The register's switches and its file.
    QCheckBox* registerEnabled = nullptr;
    QSpinBox* retentionDays = nullptr;
    QLabel* fileLabel = nullptr;

protected:
    // A note typed and not saved is saved as the window closes.
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makePlayersTab();
    QWidget* makeBansTab();
    QWidget* makeTrafficTab();
    QWidget* makeJournalTab();
    QWidget* makeSettingsRow();
    void refreshTab(int tab);
    void showPlayer(const Text& nick);
    // Saves the note in the editor when it differs from the register's,
    // and says so beside the button.
    void keepNote();
    void forgetChosenPlayer();
    // The address of the chosen row of the player list or the alias list
    // (its column `column`), and whether the register marks it; the action
    // says so and is disabled without one.
    Text chosenAddress(const QTableWidget* table, int column) const;
    void showAddressMark(QAction* action, const QTableWidget* table, int column);
    void markAddress(QAction* action, const QTableWidget* table, int column);
    // Both actions, and the marked addresses' cells of both tables.
    void showAddressMarks();
    void unbanChosen();
    void exportClicked();
    void settingsEdited();
    void fillServerChoices();
    Text chosenNick() const;
    void showNotice();

    reg::PlayerRegister& m_register;
    std::function<reg::WallTime()> m_now;
    std::function<reg::RegisterServer()> m_currentServer;
    BanTabActions m_banActions;
    std::vector<reg::RegisterServer> m_servers;
    std::vector<reg::ActionRecord> m_journal;
    std::vector<ListedBan> m_listing;
    // The player whose note the editor holds, and his note as the register
    // has it.
    Text m_noteNick;
    Text m_savedNote;
};

// The register's switches, kept with the tray's in the program's settings
// (never in config.cfg).
reg::RegisterSettings LoadRegisterSettings();
void SaveRegisterSettings(const reg::RegisterSettings& settings);
