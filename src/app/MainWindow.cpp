/*
 * Builds the main window: it creates every control at a fixed place, sets what a logged-out user
 * may use, fixes the tab order and ties each control and timer to its handler. The constructor's
 * body runs once all the controls exist, so handlers are bound to finished objects. The handlers
 * share the program's state, which must outlive the window, and the server channel, which the
 * window owns. On the way out the destructor closes the player sessions and gives up the ban lease
 * while the members it needs are still alive.
 */
#include "app/MainWindow.h"

#include "base/Translation.h"
#include "status/PlayerColumns.h"
#include "ui/Dialogs.h"

namespace {

// The fixed layout has to fit in here: the rightmost control, the command edit, ends at 856 + 225
// = 1081, and the lowest ones, in the repeat row, at 426 + 25 = 451. A control moved past 1086 or
// 459 would be cut off.
constexpr int kClientWidth = 1086;
constexpr int kClientHeight = 459;
// One of the 30 rows is the fixed header, which leaves 29 for players; code that walks the players
// starts at row 1 for that reason.
constexpr ui::StringGrid::Layout kPlayerGrid{.colCount = PlayerColumn::kCount,
                                             .rowCount = 30,
                                             .fixedRows = 1,
                                             .defaultColWidth = 85,
                                             .defaultRowHeight = 15};

// The last two numbers are a size, not a corner: At(8, 95, 194, 195) reaches to x 202 and y 290,
// just above the edit placed at 296.
QRect At(int left, int top, int width, int height) {
    return {left, top, width, height};
}

}  // namespace

// Members are built in the order the class declares them, whatever the order of this list. The
// menu items depend on it: they take cellMenu, which has to be declared before them. The register
// link likewise takes the session, the state and adminOutput, all declared earlier.
MainWindow::MainWindow(ProgramState& state, std::unique_ptr<ServerChannel> channel)
    : ui::Form("Zorbalin", kClientWidth, kClientHeight),
      serverInfo(this, "Memo1", At(8, 95, 194, 195), ui::Memo::ScrollBars::None,
                 ui::Memo::Kept::Scrollback),
      serverChoice(this, "combo", At(8, 20, 194, 22), Tr("MainWindow", "Wybierz serwer")),
      pollTimer(this, "Timer1", 10, true),
      igiGrid(this, "t", At(210, 24, 623, 198), kPlayerGrid),
      conspGrid(this, "t2", At(208, 248, 625, 198), kPlayerGrid),
      igiRoundsWon(this, "Label1", At(208, 4, 16, 14), "IGI"),
      conspRoundsWon(this, "Label2", At(208, 228, 38, 14), "CONSP"),
      helpButton(this, "Button1", At(8, 416, 194, 31), Tr("MainWindow", "Help")),
      pauseButton(this, "Button2", At(8, 48, 196, 41), Tr("MainWindow", "Pauza")),
      addServerButton(this, "Button3", At(8, 380, 89, 30), Tr("MainWindow", "Dodaj do listy")),
      targetAddress(this, "Edit1", At(482, 220, 121, 22), "Edit1"),
      targetPort(this, "Edit2", At(355, 220, 121, 22), "Edit2"),
      newServerName(this, "Edit3", At(8, 296, 148, 22), ""),
      newServerAddress(this, "Edit4", At(8, 324, 148, 22), ""),
      newServerPort(this, "Edit5", At(8, 352, 148, 22), ""),
      newServerNameLabel(this, "Label3", At(162, 299, 35, 14), Tr("MainWindow", "Nazwa")),
      newServerAddressLabel(this, "Label4", At(162, 327, 31, 14), Tr("MainWindow", "Adres")),
      newServerPortLabel(this, "Label5", At(162, 355, 23, 14), Tr("MainWindow", "Port")),
      removeServerButton(this, "Button4", At(103, 380, 99, 30), Tr("MainWindow", "Usuń z listy")),
      password(this, "Edit6", At(855, 28, 161, 22), ""),
      loginButton(this, "Button5", At(855, 50, 75, 23), Tr("MainWindow", "Zaloguj")),
      passwordLabel(this, "Label6", At(855, 8, 161, 14),
                    Tr("MainWindow", "Wprowadz rcon (opcjonalnie)")),
      adminOutput(this, "Memo2", At(855, 79, 225, 114), ui::Memo::ScrollBars::Vertical,
                  ui::Memo::Kept::Scrollback),
      sendCommandButton(this, "Button6", At(855, 258, 121, 25), Tr("MainWindow", "Wyślij komende")),
      command(this, "Edit7", At(856, 230, 225, 22), ""),
      clearOutputButton(this, "Button7", At(855, 199, 75, 25), Tr("MainWindow", "Wyczyść")),
      cellMenu(this, "p"),
      cellTextItem(cellMenu, "Kopiujdoschowka1", ""),
      copyItem(cellMenu, "Kopiujdoschowka2", Tr("MainWindow", "Kopiuj do schowka")),
      moderationSeparator(cellMenu, "N1"),
      kickItem(cellMenu, "Wyrzugracza1", Tr("MainWindow", "Wyrzuć gracza…")),
      banItem(cellMenu, "Zbanujgracza1", Tr("MainWindow", "Zbanuj gracza…")),
      historyItem(cellMenu, "Historiagracza1", Tr("MainWindow", "Historia gracza…")),
      applyIntervalButton(this, "Button8", At(982, 426, 75, 25), Tr("MainWindow", "OK")),
      repeatEnabled(this, "CheckBox1", At(855, 409, 210, 17),
                    Tr("MainWindow", "Powtarzaj powyższe komendy"), true),
      repeatSeconds(this, "Edit9", At(871, 429, 50, 22), "30"),
      repeatEveryLabel(this, "Label7", At(851, 432, 14, 14), Tr("MainWindow", "Co")),
      repeatSecondsLabel(this, "Label8", At(927, 432, 41, 14), Tr("MainWindow", "Sekund")),
      repeatTimer(this, "Timer2", 30000, false),
      repeatList(this, "Memo3", At(856, 289, 222, 101), ui::Memo::ScrollBars::None,
                 ui::Memo::Kept::Everything),
      greetNewPlayers(this, "CheckBox2", At(855, 392, 210, 13),
                      Tr("MainWindow", "Witaj nowych graczy"), true),
      welcomeTimer(this, "Timer3", 4000, false),
      banExpiryTimer(this, "Timer4", kBanExpiryIntervalMs, true),
      m_state(state),
      m_channel(std::move(channel)) {
    setObjectName(QStringLiteral("Form1"));
    // Hidden but in use: target() hands out these two edits as the address and port of the chosen
    // server, so each exchange depends on their text.
    targetAddress.setVisible(false);
    targetPort.setVisible(false);
    password.setPasswordChar('*');
    // What is disabled from here on is for administrators. Such a control also has to be in the
    // group loginClicked passes to LogIn as unlocked, or a login would leave it disabled.
    sendCommandButton.setEnabled(false);
    command.setEnabled(false);
    applyIntervalButton.setEnabled(false);
    repeatEnabled.setEnabled(false);
    repeatSeconds.setEnabled(false);
    repeatEveryLabel.setEnabled(false);
    repeatSecondsLabel.setEnabled(false);
    greetNewPlayers.setEnabled(false);
    // Both grids share one menu, so the menu alone does not tell which grid was meant;
    // m_selectedGrid and m_selectedRow keep that.
    igiGrid.setPopupMenu(&cellMenu);
    conspGrid.setPopupMenu(&cellMenu);
    setTabOrder();
    bindEvents();
    // Run once by hand so that the items are right before the first opening: no cell is selected
    // yet, so the player items are disabled and bear their captions without a nick.
    cellMenuOpening();
    ui::SetDialogOwner(this);
}

MainWindow::~MainWindow() {
    // Whoever was playing was last seen now: their sessions end with the
    // window, not at the next start.
    m_registerLink.endSessions();
    // Another program on the same register can then take over the lifts at once instead of waiting
    // for the lease to run out, up to 120 seconds. Without a lease this does nothing.
    releaseBanLease();
    // Undoes the constructor's SetDialogOwner, so that no later dialog is given a destroyed window
    // as its owner.
    ui::SetDialogOwner(nullptr);
}

void MainWindow::setTabOrder() {
    // The order here is the order of the Tab key. The hidden target edits may stay in it, since Qt
    // passes over hidden widgets.
    QWidget* const order[] = {
        serverInfo.widget(),
        serverChoice.widget(),
        igiGrid.widget(),
        conspGrid.widget(),
        helpButton.widget(),
        pauseButton.widget(),
        addServerButton.widget(),
        targetAddress.widget(),
        targetPort.widget(),
        newServerName.widget(),
        newServerAddress.widget(),
        newServerPort.widget(),
        removeServerButton.widget(),
        password.widget(),
        loginButton.widget(),
        adminOutput.widget(),
        sendCommandButton.widget(),
        command.widget(),
        clearOutputButton.widget(),
        applyIntervalButton.widget(),
        repeatEnabled.widget(),
        repeatSeconds.widget(),
        repeatList.widget(),
        greetNewPlayers.widget(),
    };
    // Links neighbours pairwise, so n widgets take n - 1 calls, and i + 1 keeps the last pair
    // inside the array. The pairs must go from front to back: each call places the second widget
    // after the first, building on the chain so far.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget::setTabOrder(order[i], order[i + 1]);
    }
}

// The lambdas capture this, which holds because the controls are members and go with the window. A
// new control needs its line here, or its handler is never called.
void MainWindow::bindEvents() {
    pollTimer.setOnTimer([this] { pollTick(); });
    repeatTimer.setOnTimer([this] { repeatTick(); });
    welcomeTimer.setOnTimer([this] { welcomeTick(); });
    serverChoice.setOnChange([this] { serverChosen(); });
    helpButton.setOnClick([this] { helpClicked(); });
    pauseButton.setOnClick([this] { pauseClicked(); });
    addServerButton.setOnClick([this] { addServerClicked(); });
    removeServerButton.setOnClick([this] { removeServerClicked(); });
    loginButton.setOnClick([this] { loginClicked(); });
    sendCommandButton.setOnClick([this] { sendCommandClicked(); });
    clearOutputButton.setOnClick([this] { clearOutputClicked(); });
    applyIntervalButton.setOnClick([this] { applyIntervalClicked(); });
    repeatEnabled.setOnClick([this] { repeatEnabledClicked(); });
    greetNewPlayers.setOnClick([this] { greetNewPlayersClicked(); });
    // The callback gives a column and a row but not the grid, hence a handler for each grid. can
    // is passed by reference so that the handler can refuse the cell.
    igiGrid.setOnSelectCell(
        [this](int col, int row, bool& can) { igiCellSelected(col, row, can); });
    conspGrid.setOnSelectCell(
        [this](int col, int row, bool& can) { conspCellSelected(col, row, can); });
    cellTextItem.setOnClick([this] { cellTextItemClicked(); });
    copyItem.setOnClick([this] { copyItemClicked(); });
    // The items are worked out anew at each opening, as a login or a poll may have changed them
    // since the last one.
    cellMenu.setOnOpen([this] { cellMenuOpening(); });
    kickItem.setOnClick([this] { kickItemClicked(); });
    banItem.setOnClick([this] { banItemClicked(); });
    historyItem.setOnClick([this] { historyItemClicked(); });
    // The handler sets this timer's interval itself, so the 30 seconds given at construction hold
    // only until a tick finds more bans due.
    banExpiryTimer.setOnTimer([this] { banExpiryTick(); });
}
