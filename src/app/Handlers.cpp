// The handlers' wiring: each passes the controls and state its work touches
// to the part of the program that does it.
#include "admin/AddressLookup.h"
#include "admin/ui/Administration.h"
#include "app/MainWindow.h"
#include "base/Translation.h"
#include "serverlist/ui/ServerListEditing.h"
#include "serverlist/ui/ServerSelection.h"
#include "status/ui/StatusPoll.h"

void MainWindow::serverChosen() {
    // The bans of the server shown before are left to whoever else lifts
    // them, at once rather than when the lease runs out.
    releaseBanLease();
    SelectServer({
        .serverChoice = serverChoice,
        .target = target(),
        .grids = playerGrids(),
        .serverTable = m_state.serverTable,
        .playerTable = m_state.playerTable,
        .addressTable = m_state.addressTable,
        .failureCount = m_state.failureCount,
        .loggedIn = m_state.loggedIn,
        .listedPlayers = m_state.listedPlayers,
    });
    // SelectServer comes before this, because tellSession reads the failure count and
    // chosenServer() the target as the selection left them. The register link answers
    // serverChanged by ending the player sessions open in the register.
    tellSession({.serverChanged = true});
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
    // Removal gets the pause as a callback, so that a pause it makes goes through pauseClicked and
    // the session hears of it too.
    RemoveChosenServer(kServerListFile, serverChoice, m_state.serverTable,
                       [this] { pauseClicked(); });
}

// The context is put together anew at each tick. What has to last from one poll to the next, such
// as the failure count and the player and address tables, therefore lives in m_state, where login,
// the welcome cycle and moderation find it too.
void MainWindow::pollTick() {
    StatusPollContext poll{
        .pollTimer = pollTimer,
        .target = target(),
        .channel = *m_channel,
        .display = {.serverInfo = serverInfo,
                    .grids = playerGrids(),
                    .igiRoundsWon = igiRoundsWon,
                    .conspRoundsWon = conspRoundsWon},
        .playerTable = m_state.playerTable,
        .failureCount = m_state.failureCount,
        .loggedIn = m_state.loggedIn,
        .listedPlayers = m_state.listedPlayers,
        .pauseButton = pauseButton,
        .lookupAddresses =
            [this] {
                // The lookup goes first: recordAddresses and playersShown below both match players
                // against m_state.addressTable, which is handed to it here.
                LookupPlayerAddresses({
                    .channel = *m_channel,
                    .addressTable = m_state.addressTable,
                    .grids = playerGrids(),
                    .answered =
                        [this](const Text& replies) { m_registerLink.recordLookup(replies); },
                });
                // This runs after every lookup, while recordLookup above enters only the first
                // answer after a login or a change of server in the journal.
                m_registerLink.recordAddresses();
                // Whoever another's unban let off by mistake is banned again
                // once seen.
                BanAgainThoseSeen(moderation(), playersShown());
            },
        .reportOutcome = [this](const PollOutcome& outcome) { tellSession(outcome); },
    };
    RunStatusPoll(poll);
}

void MainWindow::pauseClicked() {
    PauseOrResumePolling(pollTimer, pauseButton, serverChoice);
    // The empty outcome still carries news: tellSession reads the pause from pollTimer, so this
    // must follow the call that switches the timer.
    tellSession({});
}

// Takes the outcome by value and fills in the two fields callers leave alone; whatever they put
// there is overwritten. With pollTimer disabled, for example, paused becomes true whichever
// handler is reporting.
void MainWindow::tellSession(PollOutcome outcome) {
    outcome.failureCount = m_state.failureCount;
    outcome.paused = !pollTimer.enabled();
    m_session.take(outcome, chosenServer());
}

reg::RegisterServer MainWindow::chosenServer() {
    return RegisterServerOf(target(), serverChoice.text());
}

void MainWindow::loginClicked() {
    // A refused login leaves the state as it was; an accepted one is
    // followed by the bans whose time came while nobody was logged in.
    bool accepted = false;
    // LogIn gets the local flag in place of m_state.loggedIn, so a wrong password typed while
    // already logged in does not log the window out. The flag is read straight after the call, so
    // the answer must be in it by then.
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
        .loggedIn = accepted,
        // The journal keeps the outcome, never what was typed.
        .loginAnswered = [this](bool answer) { m_registerLink.recordLogin(answer); },
    });
    if (accepted) {
        // Set before banExpiryTick, which takes the ban lease only when loggedIn is true and
        // passes the same flag on in its moderation context.
        m_state.loggedIn = true;
        // What waits for the administrator is tried again once a login, at
        // once.
        m_banLifts.retryMarked();
        // Called directly instead of waiting up to 30 seconds for the timer. The call also sets
        // the timer's next interval, shorter if more bans are due.
        banExpiryTick();
    }
}

void MainWindow::sendCommandClicked() {
    SendTypedCommand({
        .channel = *m_channel,
        .target = target(),
        .command = command,
        .adminOutput = adminOutput,
        .answered =
            [this](const Text& sent, const Text& replies) {
                m_registerLink.recordAction(reg::ActionKind::Command, sent, replies);
            },
    });
}

void MainWindow::clearOutputClicked() {
    adminOutput.clear();
}

void MainWindow::applyIntervalClicked() {
    // The edit is in seconds and the timer in milliseconds: the window starts with "30" in the one
    // and 30000 in the other.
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
        .loggedIn = m_state.loggedIn,
        .roundSent =
            [this](const Text& commands, const Text& replies) {
                // Recorded under a kind of its own, so that the journal tells repeated commands
                // from those typed by hand.
                m_registerLink.recordAction(reg::ActionKind::Repeated, commands, replies);
            },
    });
}

void MainWindow::greetNewPlayersClicked() {
    welcomeTimer.setEnabled(greetNewPlayers.checked());
}

void MainWindow::welcomeTick() {
    // The welcome list and the snapshot phase are kept in m_state because one cycle spans several
    // ticks; locals here would lose them in between.
    RunWelcomeCycle({
        .channel = *m_channel,
        .target = target(),
        .greetNewPlayers = greetNewPlayers,
        .welcomeTimer = welcomeTimer,
        .playerTable = m_state.playerTable,
        .listedPlayers = m_state.listedPlayers,
        .loggedIn = m_state.loggedIn,
        .welcomeList = m_state.welcomeList,
        .snapshotPhase = m_state.snapshotPhase,
        .announced =
            [this](const Text& sent) {
                // The callback brings only the text sent, so the reply is recorded as empty.
                m_registerLink.recordAction(reg::ActionKind::Greeting, sent, Text());
            },
    });
}
