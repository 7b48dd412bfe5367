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

void AppendContent(ui::Memo& memo, ServerChannel& channel) {
    ReadReplies(channel, [&memo](const Text& content) { memo.appendLine(content); });
}

}  // namespace

void AimAtTarget(ServerChannel& channel, const ui::LineEdit& targetAddress,
                 const ui::LineEdit& targetPort) {
    channel.setHost(targetAddress.text());
    channel.setPort(TextToInt(targetPort.text()));
}

void LogIn(ServerChannel& channel, const ui::LineEdit& targetAddress,
           const ui::LineEdit& targetPort, const ui::LineEdit& password, ui::Memo& adminOutput,
           AdminControls c, ui::Timer& welcomeTimer, bool& LoggedIn) {
    AimAtTarget(channel, targetAddress, targetPort);
    channel.send(CommandDatagram(password.text()));
    if (!IsAcceptedLogin(channel.receive())) {
        adminOutput.appendLine(PL("Brak dostępu - Złe hasło."));
        return;
    }
    LoggedIn = true;
    adminOutput.appendLine("Zalogowany");
    c.command.setEnabled(true);
    c.repeatList.setEnabled(true);
    c.repeatSeconds.setEnabled(true);
    c.repeatEnabled.setEnabled(true);
    c.greetNewPlayers.setEnabled(true);
    c.applyIntervalButton.setEnabled(true);
    c.repeatEveryLabel.setEnabled(true);
    c.repeatSecondsLabel.setEnabled(true);
    c.sendCommandButton.setEnabled(true);
    welcomeTimer.setEnabled(true);
}

void SendTypedCommand(ServerChannel& channel, const ui::LineEdit& targetAddress,
                      const ui::LineEdit& targetPort, const ui::LineEdit& command,
                      ui::Memo& adminOutput) {
    const Text typed = command.text();
    if (typed.empty()) {
        ui::ShowMessage("Podaj komende!");
        return;
    }
    AimAtTarget(channel, targetAddress, targetPort);
    channel.send(CommandDatagram(typed));
    AppendContent(adminOutput, channel);
}

void ApplyRepeatInterval(const ui::LineEdit& repeatSeconds, ui::Timer& repeatTimer) {
    std::int32_t seconds = 0;
    // Negative intervals, and intervals beyond what the timer can count, are
    // no more a number of seconds to wait than a word is.
    if (!TryTextToInt(repeatSeconds.text(), seconds) || seconds < 0 ||
        static_cast<std::int64_t>(seconds) * 1000 > ui::Timer::kMaxInterval) {
        ui::ShowMessage(PL("Podaj liczbę"));
        return;
    }
    repeatTimer.setInterval(static_cast<unsigned>(seconds) * 1000u);
    repeatTimer.setEnabled(true);
}

std::vector<Text> RepeatedCommandLines(const ui::Memo& repeatList) {
    std::vector<Text> lines = repeatList.lines();
    for (Text& line : lines) {
        if (line.size() > kLongestCommand)
            line.resize(kLongestCommand);
    }
    return lines;
}

void SendRepeatedCommands(ServerChannel& channel, const ui::LineEdit& targetAddress,
                          const ui::LineEdit& targetPort, const ui::CheckBox& repeatEnabled,
                          const ui::Memo& repeatList, ui::Memo& adminOutput, bool LoggedIn) {
    if (!repeatEnabled.checked())
        return;
    int counter = 0;
    bool aimed = false;
    for (const Text& line : RepeatedCommandLines(repeatList)) {
        if (!LoggedIn) {
            adminOutput.appendLine("niezalogowany");
            continue;
        }
        if (!aimed) {
            AimAtTarget(channel, targetAddress, targetPort);
            aimed = true;
        }
        channel.send(CommandDatagram(line));
        if (++counter == kCommandsBeforePause) {
            BlockingSleep(kPauseMilliseconds);
            counter = 0;
        }
        AppendContent(adminOutput, channel);
    }
}

void RunWelcomeCycle(WelcomeContext& w) {
    if (!w.greetNewPlayers.checked() || !w.LoggedIn)
        return;
    if (w.SnapshotPhase) {
        TakeSnapshot(w.PlayerTable, w.ListedPlayers, w.WelcomeList);
    } else {
        const std::vector<Text> nicks = NicksToGreet(w.PlayerTable, w.ListedPlayers, w.WelcomeList);
        if (!nicks.empty())
            AimAtTarget(w.channel, w.targetAddress, w.targetPort);
        // Nothing is read back: the replies are discarded before the next
        // exchange sends.
        for (const Text& nick : nicks) {
            w.channel.send(AnnouncementFor(nick));
        }
    }
    w.SnapshotPhase = !w.SnapshotPhase;
    w.welcomeTimer.setInterval(w.SnapshotPhase ? kSnapshotInterval : kAnnounceInterval);
    if (w.SnapshotPhase)
        w.WelcomeList.clear();
}

void LookupPlayerAddresses(ServerChannel& channel, std::vector<Text>& FingerReplies,
                           ::AddressTable& addresses, ui::StringGrid& igiGrid,
                           ui::StringGrid& conspGrid) {
    channel.send(kFingerDatagram);
    ReadReplies(channel,
                [&FingerReplies](const Text& content) { FingerReplies.push_back(content); });
    const bool anyTaken = WalkFingerReplies(FingerReplies, addresses);
    for (ui::StringGrid* grid : {&igiGrid, &conspGrid}) {
        ui::StringGrid::UpdateGuard batch(*grid);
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
