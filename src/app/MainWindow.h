#pragma once

#include <memory>

#include "ComboBox.h"
#include "Controls.h"
#include "Form.h"
#include "PopupMenu.h"
#include "ProgramState.h"
#include "ServerChannel.h"
#include "StringGrid.h"
#include "Timer.h"

// The main window: every control, component and handler of the program. Each
// handler hands its work to the part of the program that owns it; the window
// only wires controls, state and the server channel together.
class MainWindow : public Form {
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

    // The controls and components, public so the handlers' effects can be
    // checked from tests by the names the program uses.
    Memo serverInfo;
    ComboBox serverChoice;
    Timer pollTimer;
    StringGrid igiGrid;
    StringGrid conspGrid;
    Label igiRoundsWon;
    Label conspRoundsWon;
    Button helpButton;
    Button pauseButton;
    Button addServerButton;
    LineEdit targetAddress;
    LineEdit targetPort;
    LineEdit newServerName;
    LineEdit newServerAddress;
    LineEdit newServerPort;
    Label newServerNameLabel;
    Label newServerAddressLabel;
    Label newServerPortLabel;
    Button removeServerButton;
    LineEdit password;
    Button loginButton;
    Label passwordLabel;
    Memo adminOutput;
    Button sendCommandButton;
    LineEdit command;
    Button clearOutputButton;
    PopupMenu cellMenu;
    MenuItem cellTextItem;
    MenuItem copyItem;
    // IdAntiFreeze1 has no counterpart: waits on the channel deliberately
    // process no window events, so there is nothing for it to do.
    Button applyIntervalButton;
    CheckBox repeatEnabled;
    LineEdit repeatSeconds;
    Label repeatEveryLabel;
    Label repeatSecondsLabel;
    Timer repeatTimer;
    Memo repeatList;
    CheckBox greetNewPlayers;
    Timer welcomeTimer;

private:
    void bindEvents();
    void setTabOrder();

    ProgramState& m_state;
    std::unique_ptr<ServerChannel> m_channel;
};
