#include "Administration.h"

#include "AddressLookup.h"
#include "AdminReplies.h"
#include "Controls.h"
#include "Dialogs.h"
#include "IntegerText.h"
#include "ServerChannel.h"
#include "Sleep.h"
#include "StringGrid.h"
#include "Timer.h"
#include "WelcomeAnnouncements.h"

namespace {

constexpr int kAddressColumn = 6;
// After every fifth repeated command the server gets a pause.
constexpr int kCommandsBeforePause = 5;
constexpr unsigned kPauseMilliseconds = 4000;
constexpr std::size_t kLongestCommand = 4096;
constexpr unsigned kAnnounceInterval = 3000;
constexpr unsigned kSnapshotInterval = 1;

void AppendContent(Memo& memo, ServerChannel& u) {
    ReadReplies(u, [&memo](const Text& content) { memo.appendLine(content); });
}

}  // namespace

void AimAtTarget(ServerChannel& u, const LineEdit& Edit1, const LineEdit& Edit2) {
    u.setHost(Edit1.text());
    u.setPort(TextToInt(Edit2.text()));
}

void LogIn(ServerChannel& u, const LineEdit& Edit1, const LineEdit& Edit2, const LineEdit& Edit6,
           Memo& Memo2, AdminControls c, Timer& Timer3, bool& LoggedIn) {
    AimAtTarget(u, Edit1, Edit2);
    u.send(CommandDatagram(Edit6.text()));
    if (!IsAcceptedLogin(u.receive())) {
        Memo2.appendLine(PL("Brak dostępu - Złe hasło."));
        return;
    }
    LoggedIn = true;
    Memo2.appendLine("Zalogowany");
    c.Edit7.setEnabled(true);
    c.Memo3.setEnabled(true);
    c.Edit9.setEnabled(true);
    c.CheckBox1.setEnabled(true);
    c.CheckBox2.setEnabled(true);
    c.Button8.setEnabled(true);
    c.Label7.setEnabled(true);
    c.Label8.setEnabled(true);
    c.Button6.setEnabled(true);
    Timer3.setEnabled(true);
}

void SendTypedCommand(ServerChannel& u, const LineEdit& Edit1, const LineEdit& Edit2,
                      const LineEdit& Edit7, Memo& Memo2) {
    const Text command = Edit7.text();
    if (command.empty()) {
        ShowMessage("Podaj komende!");
        return;
    }
    AimAtTarget(u, Edit1, Edit2);
    u.send(CommandDatagram(command));
    AppendContent(Memo2, u);
}

void ApplyRepeatInterval(const LineEdit& Edit9, Timer& Timer2) {
    std::int32_t seconds = 0;
    // Negative intervals, and intervals beyond what the timer can count, are
    // no more a number of seconds to wait than a word is.
    if (!TryTextToInt(Edit9.text(), seconds) || seconds < 0 ||
        static_cast<std::int64_t>(seconds) * 1000 > Timer::kMaxInterval) {
        ShowMessage(PL("Podaj liczbę"));
        return;
    }
    Timer2.setInterval(static_cast<unsigned>(seconds) * 1000u);
    Timer2.setEnabled(true);
}

std::vector<Text> RepeatedCommandLines(const Memo& Memo3) {
    std::vector<Text> lines = Memo3.lines();
    for (Text& line : lines) {
        if (line.size() > kLongestCommand)
            line.resize(kLongestCommand);
    }
    return lines;
}

void SendRepeatedCommands(ServerChannel& u, const LineEdit& Edit1, const LineEdit& Edit2,
                          const CheckBox& CheckBox1, const Memo& Memo3, Memo& Memo2,
                          bool LoggedIn) {
    if (!CheckBox1.checked())
        return;
    int counter = 0;
    bool aimed = false;
    for (const Text& line : RepeatedCommandLines(Memo3)) {
        if (!LoggedIn) {
            Memo2.appendLine("niezalogowany");
            continue;
        }
        if (!aimed) {
            AimAtTarget(u, Edit1, Edit2);
            aimed = true;
        }
        u.send(CommandDatagram(line));
        if (++counter == kCommandsBeforePause) {
            BlockingSleep(kPauseMilliseconds);
            counter = 0;
        }
        AppendContent(Memo2, u);
    }
}

void RunWelcomeCycle(WelcomeContext& w) {
    if (!w.CheckBox2.checked() || !w.LoggedIn)
        return;
    if (w.SnapshotPhase) {
        TakeSnapshot(w.PlayerTable, w.ListedPlayers, w.WelcomeList);
    } else {
        const std::vector<Text> nicks = NicksToGreet(w.PlayerTable, w.ListedPlayers, w.WelcomeList);
        if (!nicks.empty())
            AimAtTarget(w.u, w.Edit1, w.Edit2);
        // Nothing is read back: the replies are discarded before the next
        // exchange sends.
        for (const Text& nick : nicks) {
            w.u.send(AnnouncementFor(nick));
        }
    }
    w.SnapshotPhase = !w.SnapshotPhase;
    w.Timer3.setInterval(w.SnapshotPhase ? kSnapshotInterval : kAnnounceInterval);
    if (w.SnapshotPhase)
        w.WelcomeList.clear();
}

void LookupPlayerAddresses(ServerChannel& u, std::vector<Text>& FingerReplies,
                           ::AddressTable& addresses, StringGrid& t, StringGrid& t2) {
    u.send(kFingerDatagram);
    ReadReplies(u, [&FingerReplies](const Text& content) { FingerReplies.push_back(content); });
    const bool anyTaken = WalkFingerReplies(FingerReplies, addresses);
    for (StringGrid* grid : {&t, &t2}) {
        StringGrid::UpdateGuard batch(*grid);
        for (int row = 1; row < grid->rowCount(); ++row) {
            if (anyTaken)
                grid->setCell(kAddressColumn, row, Text());
        }
        for (int row = 1; row < grid->rowCount(); ++row) {
            if (const auto address = AddressForIdCell(addresses, grid->cell(0, row))) {
                grid->setCell(kAddressColumn, row, *address);
            }
        }
    }
}
