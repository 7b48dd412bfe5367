#include "StatusPoll.h"

#include <limits>

#include "ComboBox.h"
#include "Controls.h"
#include "Dialogs.h"
#include "IntegerText.h"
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
    grid.setCell(0, row, slot.Id);
    grid.setCell(1, row, slot.Nick);
    grid.setCell(2, row, slot.Kills);
    grid.setCell(3, row, slot.Deaths);
    grid.setCell(4, row, slot.Ping);
    grid.setCell(5, row, slot.Team);
}

}  // namespace

void ClearPlayerColumns(ui::StringGrid& grid) {
    for (int col = 0; col <= grid.colCount() - 2; ++col) {
        for (int row = 1; row <= grid.rowCount() - 1; ++row) {
            grid.setCell(col, row, Text());
        }
    }
}

void ShowServerStatus(const ServerStatus& status, const ::PlayerTable& players, int listed,
                      ui::Memo& serverInfo, ui::StringGrid& igiGrid, ui::StringGrid& conspGrid,
                      ui::Label& igiRoundsWon, ui::Label& conspRoundsWon) {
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
        if (slot.Team == "IGI") {
            WriteSlot(igiGrid, igiRow++, slot);
        } else {
            WriteSlot(conspGrid, conspRow++, slot);
        }
    }

    igiRoundsWon.setCaption("IGI - liczba wygranych rund: " + status.IgiRoundsWon);
    conspRoundsWon.setCaption("Consp - liczba wygranych rund: " + status.ConspRoundsWon);
}

void RunStatusPoll(StatusPollContext& poll) {
    poll.pollTimer.setInterval(kPollInterval);

    try {
        poll.channel.setHost(poll.targetAddress.text());
        poll.channel.setPort(TextToInt(poll.targetPort.text()));
        poll.channel.send(kStatusQuery);
    } catch (...) {
        Pause(poll);
        ui::ShowMessage(
            PL("Błąd połączenia! sprawdź poprawność adresu ip oraz portu i spróbuj "
               "ponownie."));
    }

    // The receive follows even when the send failed.
    std::vector<Text> elements;
    std::vector<Text> FingerReplies;
    try {
        const Text reply = poll.channel.receive();
        if (reply.size() <= kShortestAnswer)
            return;

        poll.FailureCount = 0;
        ServerStatus status;
        {
            ui::StringGrid::UpdateGuard igiBatch(poll.igiGrid);
            ui::StringGrid::UpdateGuard conspBatch(poll.conspGrid);
            ClearPlayerColumns(poll.igiGrid);
            ClearPlayerColumns(poll.conspGrid);
            poll.serverInfo.clear();
            status = DecodeStatusReply(reply, elements, poll.PlayerTable);
            poll.ListedPlayers = ListedSlots(status);
            ShowServerStatus(status, poll.PlayerTable, poll.ListedPlayers, poll.serverInfo,
                             poll.igiGrid, poll.conspGrid, poll.igiRoundsWon, poll.conspRoundsWon);
        }
        if (poll.LoggedIn)
            poll.lookupAddresses(FingerReplies);
    } catch (...) {
        poll.serverInfo.appendLine(PL("Wystąpił błąd połączenia! Ponawiam(") +
                                   IntToText(poll.FailureCount) + ")");
        if (poll.FailureCount < std::numeric_limits<std::int32_t>::max())
            ++poll.FailureCount;
        if (poll.FailureCount > kFailuresBeforeCrashNotice) {
            Pause(poll);
            poll.serverInfo.appendLine(PL("Prawdopodobnie nastąpił crash serwera"));
        }
    }
}

void PauseOrResumePolling(ui::Timer& pollTimer, ui::Button& pauseButton,
                          const ui::ComboBox& serverChoice) {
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
