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
    if (poll.Timer1.enabled())
        poll.pauseResume();
}

void WriteSlot(StringGrid& grid, int row, const PlayerSlot& slot) {
    grid.setCell(0, row, slot.Id);
    grid.setCell(1, row, slot.Nick);
    grid.setCell(2, row, slot.Kills);
    grid.setCell(3, row, slot.Deaths);
    grid.setCell(4, row, slot.Ping);
    grid.setCell(5, row, slot.Team);
}

}  // namespace

void ClearPlayerColumns(StringGrid& grid) {
    for (int col = 0; col <= grid.colCount() - 2; ++col) {
        for (int row = 1; row <= grid.rowCount() - 1; ++row) {
            grid.setCell(col, row, Text());
        }
    }
}

void ShowServerStatus(const ServerStatus& status, const ::PlayerTable& players, int listed,
                      Memo& Memo1, StringGrid& t, StringGrid& t2, Label& Label1, Label& Label2) {
    static const Text autoBalance = PL("Auto równoważenie drużyn: ");
    static const Text password = PL("Chroniony hasłem: ");
    Memo1.appendLine("Info o serwerze:");
    Memo1.appendLine(Text());
    Memo1.appendLine("Nazwa: " + status.ReportedName);
    Memo1.appendLine("Port: " + status.ReportedPort);
    Memo1.appendLine("Nazwa mapy: " + status.MapName);
    Memo1.appendLine("Typ gry: " + status.GameType);
    Memo1.appendLine("Liczba graczy: " + IntToText(status.PlayerCount) + "/" +
                     IntToText(status.MaxPlayers));
    Memo1.appendLine("Czas na mapie: " + status.TimeOnMap);
    Memo1.appendLine(autoBalance + status.AutoTeamBalance);
    Memo1.appendLine("Serwer dedykowany: " + status.Dedicated);
    Memo1.appendLine(password + status.PasswordProtected);

    // Each team in the server's order, one row per player from row 1 on. Rows
    // past the grid's last one are kept by the grid but not shown.
    int igiRow = 1;
    int conspRow = 1;
    for (int g = 0; g < listed; ++g) {
        const PlayerSlot& slot = players[static_cast<std::size_t>(g)];
        if (slot.Team == "IGI") {
            WriteSlot(t, igiRow++, slot);
        } else {
            WriteSlot(t2, conspRow++, slot);
        }
    }

    Label1.setCaption("IGI - liczba wygranych rund: " + status.IgiRoundsWon);
    Label2.setCaption("Consp - liczba wygranych rund: " + status.ConspRoundsWon);
}

void RunStatusPoll(StatusPollContext& poll) {
    poll.Timer1.setInterval(kPollInterval);

    try {
        poll.u.setHost(poll.Edit1.text());
        poll.u.setPort(TextToInt(poll.Edit2.text()));
        poll.u.send(kStatusQuery);
    } catch (...) {
        Pause(poll);
        ShowMessage(
            PL("Błąd połączenia! sprawdź poprawność adresu ip oraz portu i spróbuj "
               "ponownie."));
    }

    // The receive follows even when the send failed.
    std::vector<Text> elements;
    std::vector<Text> FingerReplies;
    try {
        const Text reply = poll.u.receive();
        if (reply.size() <= kShortestAnswer)
            return;

        poll.FailureCount = 0;
        ServerStatus status;
        {
            StringGrid::UpdateGuard igiBatch(poll.t);
            StringGrid::UpdateGuard conspBatch(poll.t2);
            ClearPlayerColumns(poll.t);
            ClearPlayerColumns(poll.t2);
            poll.Memo1.clear();
            status = DecodeStatusReply(reply, elements, poll.PlayerTable);
            poll.ListedPlayers = ListedSlots(status);
            ShowServerStatus(status, poll.PlayerTable, poll.ListedPlayers, poll.Memo1, poll.t,
                             poll.t2, poll.Label1, poll.Label2);
        }
        if (poll.LoggedIn)
            poll.lookupAddresses(FingerReplies);
    } catch (...) {
        poll.Memo1.appendLine(PL("Wystąpił błąd połączenia! Ponawiam(") +
                              IntToText(poll.FailureCount) + ")");
        if (poll.FailureCount < std::numeric_limits<std::int32_t>::max())
            ++poll.FailureCount;
        if (poll.FailureCount > kFailuresBeforeCrashNotice) {
            Pause(poll);
            poll.Memo1.appendLine(PL("Prawdopodobnie nastąpił crash serwera"));
        }
    }
}

void PauseOrResumePolling(Timer& Timer1, Button& Button2, const ComboBox& combo) {
    if (Timer1.enabled()) {
        Button2.setCaption("Start");
        Timer1.setEnabled(false);
    } else if (combo.text().empty()) {
        ShowMessage("Wybierz serwer!");
    } else {
        Button2.setCaption("Pauza");
        Timer1.setEnabled(true);
    }
}
