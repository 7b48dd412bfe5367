// The handlers' wiring: each passes the controls and state its work touches
// to the part of the program that does it.
#include "Administration.h"
#include "MainWindow.h"
#include "ServerListEditing.h"
#include "ServerSelection.h"
#include "StatusPoll.h"

void MainWindow::serverChosen() {
    ServerSelectionContext selection{serverChoice,
                                     targetAddress,
                                     targetPort,
                                     igiGrid,
                                     conspGrid,
                                     m_state.ServerTable,
                                     m_state.PlayerTable,
                                     m_state.AddressTable,
                                     m_state.FailureCount,
                                     m_state.LoggedIn,
                                     m_state.ListedPlayers};
    SelectServer(selection);
}

void MainWindow::addServerClicked() {
    AddServer(kServerListFile, newServerName, newServerAddress, newServerPort);
}

void MainWindow::removeServerClicked() {
    RemoveChosenServer(kServerListFile, serverChoice, m_state.ServerTable,
                       [this] { pauseClicked(); });
}

void MainWindow::pollTick() {
    StatusPollContext poll{pollTimer,
                           targetAddress,
                           targetPort,
                           *m_channel,
                           serverInfo,
                           igiGrid,
                           conspGrid,
                           igiRoundsWon,
                           conspRoundsWon,
                           m_state.PlayerTable,
                           m_state.FailureCount,
                           m_state.LoggedIn,
                           m_state.ListedPlayers,
                           [this] { pauseClicked(); },
                           [this](std::vector<Text>& FingerReplies) {
                               LookupPlayerAddresses(*m_channel, FingerReplies,
                                                     m_state.AddressTable, igiGrid, conspGrid);
                           }};
    RunStatusPoll(poll);
}

void MainWindow::pauseClicked() {
    PauseOrResumePolling(pollTimer, pauseButton, serverChoice);
}

void MainWindow::loginClicked() {
    LogIn(*m_channel, targetAddress, targetPort, password, adminOutput,
          {command, repeatList, repeatSeconds, repeatEnabled, greetNewPlayers, applyIntervalButton,
           repeatEveryLabel, repeatSecondsLabel, sendCommandButton},
          welcomeTimer, m_state.LoggedIn);
}

void MainWindow::sendCommandClicked() {
    SendTypedCommand(*m_channel, targetAddress, targetPort, command, adminOutput);
}

void MainWindow::clearOutputClicked() {
    adminOutput.clear();
}

void MainWindow::applyIntervalClicked() {
    ApplyRepeatInterval(repeatSeconds, repeatTimer);
}

void MainWindow::repeatEnabledClicked() {
    repeatTimer.setEnabled(repeatEnabled.checked());
}

void MainWindow::repeatTick() {
    SendRepeatedCommands(*m_channel, targetAddress, targetPort, repeatEnabled, repeatList,
                         adminOutput, m_state.LoggedIn);
}

void MainWindow::greetNewPlayersClicked() {
    welcomeTimer.setEnabled(greetNewPlayers.checked());
}

void MainWindow::welcomeTick() {
    WelcomeContext welcome{*m_channel,
                           targetAddress,
                           targetPort,
                           greetNewPlayers,
                           welcomeTimer,
                           m_state.PlayerTable,
                           m_state.ListedPlayers,
                           m_state.LoggedIn,
                           m_state.WelcomeList,
                           m_state.SnapshotPhase};
    RunWelcomeCycle(welcome);
}
