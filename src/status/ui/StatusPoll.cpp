#include "status/ui/StatusPoll.h"

#include <limits>

#include "base/IntegerText.h"
#include "base/Translation.h"
#include "channel/ServerChannel.h"
#include "status/StatusReply.h"
#include "ui/ComboBox.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Timer.h"

namespace {

constexpr unsigned kPollInterval = 3000;

void Report(const StatusPollContext& poll, const PollOutcome& outcome) {
    if (!poll.reportOutcome) {
        return;
    }
    // A watcher's trouble must not count as the server's.
    try {
        poll.reportOutcome(outcome);
    } catch (...) {
    }
}

std::vector<PlayerSlot> Listed(const PlayerTable& players, int listed) {
    return {players.begin(), players.begin() + listed};
}

}  // namespace

void RunStatusPoll(StatusPollContext& poll) {
    poll.pollTimer.setInterval(kPollInterval);

    try {
        AimChannel(poll.channel, poll.target);
        poll.channel.send(kStatusQuery);
    } catch (...) {
        // Whatever failed (the address, the socket), the user gets one message.
        PausePolling(poll.pollTimer, poll.pauseButton);
        ui::ShowMessage(ConnectionErrorMessage());
    }

    // The receive follows even when the send failed.
    std::vector<Text> elements;
    try {
        const Text reply = poll.channel.receive();
        if (!IsStatusAnswer(reply)) {
            Report(poll, {.result = PollResult::NoAnswer});
            return;
        }

        poll.failureCount = 0;
        const ServerStatus status =
            ShowServerStatus(reply, elements, poll.playerTable, poll.listedPlayers, poll.display);
        if (poll.loggedIn) {
            poll.lookupAddresses();
        }
        Report(poll, {.result = PollResult::Answer,
                      .status = status,
                      .players = Listed(poll.playerTable, poll.listedPlayers)});
    } catch (...) {
        // Every failure of the exchange or the decoding counts as one failed poll.
        poll.display.serverInfo.appendLine(
            WithArg(Tr("StatusPoll", "Wystąpił błąd połączenia! Ponawiam(%1)"),
                    IntToText(poll.failureCount)));
        if (poll.failureCount < std::numeric_limits<std::int32_t>::max()) {
            ++poll.failureCount;
        }
        // The failure that makes the server count as down pauses polling
        // and reports a probable crash.
        const bool crash = poll.failureCount >= kPollsWithoutAnswerUntilDown;
        if (crash) {
            PausePolling(poll.pollTimer, poll.pauseButton);
            poll.display.serverInfo.appendLine(
                Tr("StatusPoll", "Prawdopodobnie nastąpił crash serwera"));
        }
        Report(poll, {.result = PollResult::Failure, .crashNoticed = crash});
    }
}

void PausePolling(ui::Timer& pollTimer, ui::Button& pauseButton) {
    // With the timer already off nothing changes, so a poll whose send and receive both fail may
    // call this twice.
    if (pollTimer.enabled()) {
        pauseButton.setCaption(Tr("MainWindow", "Start"));
        pollTimer.setEnabled(false);
    }
}

void PauseOrResumePolling(ui::Timer& pollTimer, ui::Button& pauseButton,
                          const ui::ComboBox& serverChoice) {
    // The timer's state picks the branch, not the caption.
    if (pollTimer.enabled()) {
        PausePolling(pollTimer, pauseButton);
    } else if (serverChoice.text().empty()) {
        ui::ShowMessage(Tr("StatusPoll", "Wybierz serwer!"));
    } else {
        pauseButton.setCaption(Tr("MainWindow", "Pauza"));
        pollTimer.setEnabled(true);
    }
}
