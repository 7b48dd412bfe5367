#pragma once

#include "ui/WidgetsOnly.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "admin/ui/Moderation.h"
#include "app/ProgramState.h"
#include "app/RegisterLink.h"
#include "app/ServerSession.h"
#include "channel/ServerChannel.h"
#include "register/PlayerRegister.h"
#include "register/RegisterModerationLog.h"
#include "register/ThisProcess.h"
#include "register/ui/RegisterWindow.h"
#include "status/ServerWatch.h"
#include "status/ui/PlayerGrids.h"
#include "status/ui/ServerTarget.h"
#include "ui/ComboBox.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/PopupMenu.h"
#include "ui/StringGrid.h"
#include "ui/Timer.h"

// How often the ban timer looks for bans whose time is up, while none is due.
inline constexpr unsigned kBanExpiryIntervalMs = 30000;
// How long the window's lease on lifting the shown server's bans lasts
// unrenewed: four ticks, so that a tick late by a busy exchange keeps it, and
// a window that died without releasing it holds another program off for two
// minutes at most.
inline constexpr std::chrono::seconds kBanLeaseTerm{120};

// The main window: every control, component and handler of the program. Each
// handler hands its work to the part of the program that owns it; the window
// only wires controls, state and the server channel together.
class MainWindow : public ui::Form {
public:
    // The channel is the one every exchange with the game server uses.
    MainWindow(ProgramState& state, std::unique_ptr<ServerChannel> channel);
    ~MainWindow() override;

    // Window creation: the header rows, the server list and the first target.
    void windowCreated();

    // Status poll, pause and resume.
    void pollTick();
    void pauseClicked();
    // Server choice, adding and removing servers.
    void serverChosen();
    void addServerClicked();
    void removeServerClicked();
    // Administration: login, one command, clearing the output.
    void loginClicked();
    void sendCommandClicked();
    void clearOutputClicked();
    // Repeated commands.
    void applyIntervalClicked();
    void repeatEnabledClicked();
    void repeatTick();
    // Welcome announcements.
    void greetNewPlayersClicked();
    void welcomeTick();
    // Cell copy, hints and help.
    void igiCellSelected(int col, int row, bool& canSelect);
    void conspCellSelected(int col, int row, bool& canSelect);
    void cellTextItemClicked();
    void copyItemClicked();
    void helpClicked();
    // Moderation from the grids' menu, and bans whose time is up.
    void cellMenuOpening();
    void kickItemClicked();
    void banItemClicked();
    void historyItemClicked();
    void banExpiryTick();

    // The controls and components, public so the handlers' effects can be
    // checked from tests by the names the program uses.
    ui::Memo serverInfo;
    ui::ComboBox serverChoice;
    ui::Timer pollTimer;
    ui::StringGrid igiGrid;
    ui::StringGrid conspGrid;
    ui::Label igiRoundsWon;
    ui::Label conspRoundsWon;
    ui::Button helpButton;
    ui::Button pauseButton;
    ui::Button addServerButton;
    ui::LineEdit targetAddress;
    ui::LineEdit targetPort;
    ui::LineEdit newServerName;
    ui::LineEdit newServerAddress;
    ui::LineEdit newServerPort;
    ui::Label newServerNameLabel;
    ui::Label newServerAddressLabel;
    ui::Label newServerPortLabel;
    ui::Button removeServerButton;
    ui::LineEdit password;
    ui::Button loginButton;
    ui::Label passwordLabel;
    ui::Memo adminOutput;
    ui::Button sendCommandButton;
    ui::LineEdit command;
    ui::Button clearOutputButton;
    ui::PopupMenu cellMenu;
    ui::MenuItem cellTextItem;
    ui::MenuItem copyItem;
    ui::MenuSeparator moderationSeparator;
    ui::MenuItem kickItem;
    ui::MenuItem banItem;
    ui::MenuItem historyItem;
    // IdAntiFreeze1 has no counterpart: waits on the channel deliberately
    // process no window events, so there is nothing for it to do.
    ui::Button applyIntervalButton;
    ui::CheckBox repeatEnabled;
    ui::LineEdit repeatSeconds;
    ui::Label repeatEveryLabel;
    ui::Label repeatSecondsLabel;
    ui::Timer repeatTimer;
    ui::Memo repeatList;
    ui::CheckBox greetNewPlayers;
    ui::Timer welcomeTimer;
    ui::Timer banExpiryTimer;

    // The chosen server and what its polls mean, for whoever follows them
    // away from the window (the tray sees the rest through
    // WatchedMainWindow).
    ServerSession& session() { return m_session; }

    // The player register the window writes to and reads from; none where a
    // test does not need one. Set before windowCreated().
    void setPlayerRegister(reg::PlayerRegister* playerRegister);
    // The wall clock the register and the bans' time limits read.
    void setWallClock(std::function<reg::WallTime()> now) {
        m_registerLink.setWallClock(std::move(now));
    }
    // The register's window, made on first use, on the players' tab with the
    // nick found (none: as it was).
    void showPlayerRegister(const Text& nick = {});
    RegisterWindow* registerWindow() const { return m_registerWindow.get(); }
    // Where kicks, bans and their lifts are recorded instead of the player
    // register (tests); null: the register again.
    void setModerationLog(ModerationLog* log) { m_moderationLog = log; }
    // "Historia gracza..." asks for the register window on a nick; without
    // a hook it opens the window's own.
    void setPlayerHistoryHook(std::function<void(const Text& nick)> hook) {
        m_playerHistory = std::move(hook);
    }

    // For the ban list's tab: the server's listing, and the lift of one of
    // its entries (see UnbanEntry).
    BanListing readBanListing();
    UnbanOutcome unbanEntry(const BanEntry& shown);

private:
    // The chosen server as the register and the session name it.
    reg::RegisterServer chosenServer();
    // The ban listing as the register's window shows it; none, with the
    // reason, when it cannot be had.
    std::optional<std::vector<ListedBan>> listedBans(Text& why);
    // The one place an outcome gets the failure count and pause filled in,
    // on its way to the session.
    void tellSession(PollOutcome outcome);
    void bindEvents();
    void setTabOrder();
    ServerTarget target() { return {.address = targetAddress, .port = targetPort}; }
    PlayerGrids playerGrids() { return {.igi = igiGrid, .consp = conspGrid}; }
    // The player on the row of the cell selected last, if there is one.
    std::optional<ModeratedPlayer> selectedPlayer() const;
    ModerationContext moderation();
    // The players on both grids, as the moderation items would take them.
    std::vector<ModeratedPlayer> playersShown() const;
    // Takes or renews the lease on lifting the shown server's bans whose
    // time is up, freeing the one of a server shown before; whether the
    // window holds it. Without the register (a test's own log) nobody else
    // lifts them: always.
    bool renewBanLease();
    void releaseBanLease();

    ProgramState& m_state;
    std::unique_ptr<ServerChannel> m_channel;
    ServerSession m_session;
    RegisterLink m_registerLink{m_session, m_state, adminOutput};
    std::unique_ptr<RegisterWindow> m_registerWindow;
    // The grid and row of the cell selected last; the moderation items act
    // on that row.
    const ui::StringGrid* m_selectedGrid = nullptr;
    int m_selectedRow = 0;
    ModerationLog* m_moderationLog = nullptr;
    reg::RegisterModerationLog m_registerLog{nullptr, {}};
    std::function<void(const Text& nick)> m_playerHistory;
    // The lifting of the bans whose time is up, one a tick of the ban timer,
    // and its watch on the clock.
    ExpiredBanLifts m_banLifts;
    // The window's name in the register's lease, and the server it asked
    // the lease of last.
    Text m_leaseHolder = reg::LeaseHolderName("zorbalin");
    std::optional<reg::RegisterServer> m_leasedServer;
};
