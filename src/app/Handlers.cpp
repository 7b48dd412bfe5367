// The handlers' wiring: each passes the controls and state its work touches
// to the part of the program that does it.
#include "Administration.h"
#include "MainWindow.h"
#include "ServerListEditing.h"
#include "ServerSelection.h"
#include "StatusPoll.h"

void MainWindow::serverChosen() {
    SelectServer({
        .serverChoice = serverChoice,
        .target = target(),
        .grids = playerGrids(),
        .ServerTable = m_state.ServerTable,
        .PlayerTable = m_state.PlayerTable,
        .AddressTable = m_state.AddressTable,
        .FailureCount = m_state.FailureCount,
        .LoggedIn = m_state.LoggedIn,
        .ListedPlayers = m_state.ListedPlayers,
    });
    tellWatcher({.serverChanged = true});
}

void MainWindow::addServerClicked() {
    const NewServerFields typed{
        .name = newServerName,
        .address = newServerAddress,
        .port = newServerPort,
    };
    AddServer(kServerListFile, typed);
}

void MainWindow::removeServerClicked() {
    RemoveChosenServer(kServerListFile, serverChoice, m_state.ServerTable,
                       [this] { pauseClicked(); });
}

void MainWindow::pollTick() {
    StatusPollContext poll{
        .pollTimer = pollTimer,
        .target = target(),
        .channel = *m_channel,
        .display = {.serverInfo = serverInfo,
                    .grids = playerGrids(),
                    .igiRoundsWon = igiRoundsWon,
                    .conspRoundsWon = conspRoundsWon},
        .PlayerTable = m_state.PlayerTable,
        .FailureCount = m_state.FailureCount,
        .LoggedIn = m_state.LoggedIn,
        .ListedPlayers = m_state.ListedPlayers,
        .pauseResume = [this] { pauseClicked(); },
        .lookupAddresses =
            [this](std::vector<Text>& FingerReplies) {
                LookupPlayerAddresses({
                    .channel = *m_channel,
                    .FingerReplies = FingerReplies,
                    .AddressTable = m_state.AddressTable,
                    .grids = playerGrids(),
                });
            },
        .reportOutcome = watchObserver,
    };
    RunStatusPoll(poll);
}

void MainWindow::pauseClicked() {
    PauseOrResumePolling(pollTimer, pauseButton, serverChoice);
    tellWatcher({});
}

void MainWindow::tellWatcher(const PollOutcome& outcome) {
    if (!watchObserver)
        return;
    PollOutcome now = outcome;
    now.failureCount = m_state.FailureCount;
    now.paused = !pollTimer.enabled();
    watchObserver(now);
}

void MainWindow::loginClicked() {
    LogIn({
        .channel = *m_channel,
        .target = target(),
        .password = password,
        .adminOutput = adminOutput,
        .unlocked = {.command = command,
                     .repeatList = repeatList,
                     .repeatSeconds = repeatSeconds,
                     .repeatEnabled = repeatEnabled,
                     .greetNewPlayers = greetNewPlayers,
                     .applyIntervalButton = applyIntervalButton,
                     .repeatEveryLabel = repeatEveryLabel,
                     .repeatSecondsLabel = repeatSecondsLabel,
                     .sendCommandButton = sendCommandButton},
        .welcomeTimer = welcomeTimer,
        .LoggedIn = m_state.LoggedIn,
    });
}

void MainWindow::sendCommandClicked() {
    SendTypedCommand({
        .channel = *m_channel,
        .target = target(),
        .command = command,
        .adminOutput = adminOutput,
    });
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
    SendRepeatedCommands({
        .channel = *m_channel,
        .target = target(),
        .repeatEnabled = repeatEnabled,
        .repeatList = repeatList,
        .adminOutput = adminOutput,
        .LoggedIn = m_state.LoggedIn,
    });
}

void MainWindow::greetNewPlayersClicked() {
    welcomeTimer.setEnabled(greetNewPlayers.checked());
}

void MainWindow::welcomeTick() {
    RunWelcomeCycle({
        .channel = *m_channel,
        .target = target(),
        .greetNewPlayers = greetNewPlayers,
        .welcomeTimer = welcomeTimer,
        .PlayerTable = m_state.PlayerTable,
        .ListedPlayers = m_state.ListedPlayers,
        .LoggedIn = m_state.LoggedIn,
        .WelcomeList = m_state.WelcomeList,
        .SnapshotPhase = m_state.SnapshotPhase,
    });
}
