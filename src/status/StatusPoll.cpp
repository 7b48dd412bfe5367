/*
 * Polls the chosen server once per timer tick and shows what came back. A poll sends the query,
 * waits for the reply, clears the old display, decodes into the shared player table and fills the
 * memo, grids and labels from it. Exceptions on the receiving side end in one handler that counts
 * the failure and, from the sixth in a row, pauses polling. The pause goes through the same toggle
 * the user's button works, so the timer's enabled state decides which way it turns.
 */
#include "StatusPoll.h"

#include <limits>

#include "ComboBox.h"
#include "Controls.h"
#include "Dialogs.h"
#include "IntegerText.h"
#include "PlayerColumns.h"
#include "ServerChannel.h"
#include "StatusReply.h"
#include "StringGrid.h"
#include "Timer.h"

namespace {

constexpr unsigned kPollInterval = 3000;
// A reply must be longer than this to count as an answer.
constexpr std::size_t kShortestAnswer = 10;
// The failure that pauses polling and reports a probable crash.
constexpr std::int32_t kFailuresBeforeCrashNotice = 5;

const Text kStatusQuery = "\\status\\";

void Pause(StatusPollContext& poll) {
    // The toggle would resume a poll that the send failure already paused.
    if (poll.pollTimer.enabled())
        poll.pauseResume();
}

void WriteSlot(ui::StringGrid& grid, int row, const PlayerSlot& slot) {
    grid.setCell(PlayerColumn::Id, row, slot.Id);
    grid.setCell(PlayerColumn::Nick, row, slot.Nick);
    grid.setCell(PlayerColumn::Kills, row, slot.Kills);
    grid.setCell(PlayerColumn::Deaths, row, slot.Deaths);
    grid.setCell(PlayerColumn::Ping, row, slot.Ping);
    grid.setCell(PlayerColumn::Team, row, slot.Team);
}

}  // namespace

// Only appends to the memo, so the caller clears it first. `listed` must lie within the table, as
// ListedSlots ensures, because the slots are indexed unchecked.
void ShowServerStatus(const ServerStatus& status, const ::PlayerTable& players, int listed,
                      const StatusDisplay& display) {
    ui::Memo& serverInfo = display.serverInfo;
    static const Text autoBalance = PL("Auto równoważenie drużyn: ");
    static const Text password = PL("Chroniony hasłem: ");
    serverInfo.appendLine("Info o serwerze:");
    serverInfo.appendLine(Text());
    serverInfo.appendLine("Nazwa: " + status.ReportedName);
    serverInfo.appendLine("Port: " + status.ReportedPort);
    serverInfo.appendLine("Nazwa mapy: " + status.MapName);
    serverInfo.appendLine("Typ gry: " + status.GameType);
    serverInfo.appendLine("Liczba graczy: " + IntToText(status.PlayerCount) + "/" +
                          IntToText(status.MaxPlayers));
    serverInfo.appendLine("Czas na mapie: " + status.TimeOnMap);
    serverInfo.appendLine(autoBalance + status.AutoTeamBalance);
    serverInfo.appendLine("Serwer dedykowany: " + status.Dedicated);
    serverInfo.appendLine(password + status.PasswordProtected);

    // Each team in the server's order, one row per player from row 1 on. Rows
    // past the grid's last one are kept by the grid but not shown.
    int igiRow = 1;
    int conspRow = 1;
    for (int g = 0; g < listed; ++g) {
        const PlayerSlot& slot = players[static_cast<std::size_t>(g)];
        // Teams IGI, Consp, IGI land in IGI row 1, Consp row 1 and IGI row 2; any team text other
        // than "IGI" goes to the Consp grid.
        if (slot.Team == "IGI") {
            WriteSlot(display.grids.igi, igiRow++, slot);
        } else {
            WriteSlot(display.grids.consp, conspRow++, slot);
        }
    }

    display.igiRoundsWon.setCaption("IGI - liczba wygranych rund: " + status.IgiRoundsWon);
    display.conspRoundsWon.setCaption("Consp - liczba wygranych rund: " + status.ConspRoundsWon);
}

void RunStatusPoll(StatusPollContext& poll) {
    poll.pollTimer.setInterval(kPollInterval);

    try {
        AimChannel(poll.channel, poll.target);
        poll.channel.send(kStatusQuery);
    } catch (...) {
        Pause(poll);
        ui::ShowMessage(ConnectionErrorMessage());
    }

    // The receive follows even when the send failed.
    std::vector<Text> elements;
    std::vector<Text> FingerReplies;
    try {
        const Text reply = poll.channel.receive();
        // Ten bytes or fewer leave the display and the failure count as they were; eleven are
        // decoded.
        if (reply.size() <= kShortestAnswer)
            return;

        // Reset before decoding, so a reply that arrives but cannot be decoded is reported with 0
        // and leaves the count at 1.
        poll.FailureCount = 0;
        ServerStatus status;
        {
            const PlayerGrids& grids = poll.display.grids;
            ui::StringGrid::UpdateGuard igiBatch(grids.igi);
            ui::StringGrid::UpdateGuard conspBatch(grids.consp);
            ClearPlayerColumns(grids.igi);
            ClearPlayerColumns(grids.consp);
            poll.display.serverInfo.clear();
            // Throws on a missing element or an unreadable count. The grids and memo are already
            // empty by then, and ListedPlayers keeps its previous value.
            status = DecodeStatusReply(reply, elements, poll.PlayerTable);
            poll.ListedPlayers = ListedSlots(status);
            ShowServerStatus(status, poll.PlayerTable, poll.ListedPlayers, poll.display);
        }
        // Runs after the guards' block has closed, yet inside the try: an exception from the
        // lookup counts as a failed poll although the reply is already on display.
        if (poll.LoggedIn)
            poll.lookupAddresses(FingerReplies);
    } catch (...) {
        poll.display.serverInfo.appendLine(PL("Wystąpił błąd połączenia! Ponawiam(") +
                                           IntToText(poll.FailureCount) + ")");
        // Stops at the type's maximum, since overflowing a signed integer is undefined.
        if (poll.FailureCount < std::numeric_limits<std::int32_t>::max())
            ++poll.FailureCount;
        // The line above prints the count before it grows, so six failures in a row print 0 to 5
        // and the sixth, making it 6, gets here.
        if (poll.FailureCount > kFailuresBeforeCrashNotice) {
            Pause(poll);
            poll.display.serverInfo.appendLine(PL("Prawdopodobnie nastąpił crash serwera"));
        }
    }
}

void PauseOrResumePolling(ui::Timer& pollTimer, ui::Button& pauseButton,
                          const ui::ComboBox& serverChoice) {
    // Tested before the server choice, so polling can be paused even with no server chosen. The
    // caption names what the next click does.
    if (pollTimer.enabled()) {
        pauseButton.setCaption("Start");
        pollTimer.setEnabled(false);
    } else if (serverChoice.text().empty()) {
        ui::ShowMessage("Wybierz serwer!");
    } else {
        pauseButton.setCaption("Pauza");
        pollTimer.setEnabled(true);
    }
}
