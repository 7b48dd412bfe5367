/*
 * Carries out the administration actions of the window: login, typed and repeated commands, the
 * welcome cycle and the address lookup. Each exchange sends one datagram and then reads replies
 * from the same channel, except the announcements, which read nothing back. A successful login
 * sets the flag that the repeat round and the welcome cycle test before they send, and it starts
 * the timer whose interval the cycle then changes at each completed tick. The channel is shared,
 * so an exchange blocks its caller until its reading ends.
 */
#include "Administration.h"

#include "AddressLookup.h"
#include "AdminReplies.h"
#include "Controls.h"
#include "Dialogs.h"
#include "IntegerText.h"
#include "PlayerColumns.h"
#include "ServerChannel.h"
#include "StringGrid.h"
#include "Timer.h"
#include "Translation.h"
#include "WelcomeAnnouncements.h"

namespace {

constexpr std::size_t kLongestCommand = 4096;
constexpr unsigned kAnnounceInterval = 3000;
constexpr unsigned kSnapshotInterval = 1;

void AppendContent(ui::Memo& memo, ServerChannel& channel) {
    ReadReplies(channel, [&memo](const Text& content) { memo.appendLine(content); });
}

}  // namespace

void LogIn(const LoginContext& login) {
    if (!AimChannelOrTellUser(login.channel, login.target))
        return;
    login.channel.send(CommandDatagram(login.password.text()));
    // One receive decides. A time-out gives the empty text, which counts as a refusal and returns
    // before the flag, the controls and the timer are touched.
    if (!IsAcceptedLogin(login.channel.receive())) {
        login.adminOutput.appendLine(Tr("Administration", "Brak dostępu - Złe hasło."));
        return;
    }
    login.LoggedIn = true;
    login.adminOutput.appendLine(Tr("Administration", "Zalogowany"));
    const AdminControls& c = login.unlocked;
    c.command.setEnabled(true);
    c.repeatList.setEnabled(true);
    c.repeatSeconds.setEnabled(true);
    c.repeatEnabled.setEnabled(true);
    c.greetNewPlayers.setEnabled(true);
    c.applyIntervalButton.setEnabled(true);
    c.repeatEveryLabel.setEnabled(true);
    c.repeatSecondsLabel.setEnabled(true);
    c.sendCommandButton.setEnabled(true);
    login.welcomeTimer.setEnabled(true);
}

void SendTypedCommand(const CommandContext& typed) {
    const Text command = typed.command.text();
    // Tested before the channel is aimed, so an empty field causes no traffic at all.
    if (command.empty()) {
        ui::ShowMessage(Tr("Administration", "Podaj komende!"));
        return;
    }
    if (!AimChannelOrTellUser(typed.channel, typed.target))
        return;
    typed.channel.send(CommandDatagram(command));
    AppendContent(typed.adminOutput, typed.channel);
}

void ApplyRepeatInterval(const ui::LineEdit& repeatSeconds, ui::Timer& repeatTimer) {
    std::int32_t seconds = 0;
    // Negative intervals, and intervals beyond what the timer can count, are
    // no more a number of seconds to wait than a word is.
    if (!TryTextToInt(repeatSeconds.text(), seconds) || seconds < 0 ||
        static_cast<std::int64_t>(seconds) * 1000 > ui::Timer::kMaxInterval) {
        ui::ShowMessage(Tr("Administration", "Podaj liczbę"));
        return;
    }
    // The check above multiplied in 64 bits, because 3,000,000 s is 3,000,000,000 ms and would
    // overflow a 32-bit int. Here the product is known to fit the timer; 30 gives 30000 ms, and 0
    // is accepted too.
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

void SendRepeatedCommands(const RepeatContext& repeat) {
    if (!repeat.repeatEnabled.checked())
        return;
    // Local to the round, so the count towards the pause starts at zero each time.
    CommandPacing pacing;
    bool aimed = false;
    for (const Text& line : RepeatedCommandLines(repeat.repeatList)) {
        // Tested per line, so a logged-out round of three lines writes the message three times and
        // sends nothing.
        if (!repeat.LoggedIn) {
            repeat.adminOutput.appendLine(Tr("Administration", "niezalogowany"));
            continue;
        }
        if (!aimed) {
            AimChannel(repeat.channel, repeat.target);
            aimed = true;
        }
        repeat.channel.send(CommandDatagram(line));
        // The pause comes between the send and the reading: the fifth command's replies are read
        // only after the 4 s have passed.
        pacing.afterSend();
        AppendContent(repeat.adminOutput, repeat.channel);
    }
}

void RunWelcomeCycle(const WelcomeContext& w) {
    // Leaves the phase, the list and the interval alone, so the cycle resumes where it stopped
    // once both conditions hold again.
    if (!w.greetNewPlayers.checked() || !w.LoggedIn)
        return;
    if (w.SnapshotPhase) {
        TakeSnapshot(w.PlayerTable, w.ListedPlayers, w.WelcomeList);
    } else {
        const std::vector<Text> nicks = NicksToGreet(w.PlayerTable, w.ListedPlayers, w.WelcomeList);
        if (!nicks.empty())
            AimChannel(w.channel, w.target);
        // Nothing is read back: the replies are discarded before the next
        // exchange sends.
        for (const Text& nick : nicks) {
            w.channel.send(AnnouncementFor(nick));
        }
    }
    w.SnapshotPhase = !w.SnapshotPhase;
    // The phase has just flipped, so this is the wait before the coming one: 3000 ms after a
    // snapshot, 1 ms after an announcement round.
    w.welcomeTimer.setInterval(w.SnapshotPhase ? kSnapshotInterval : kAnnounceInterval);
    // TakeSnapshot only appends, so the list is emptied before each new snapshot, after the
    // announcement round has compared against it.
    if (w.SnapshotPhase)
        w.WelcomeList.clear();
}

void LookupPlayerAddresses(const AddressLookupContext& lookup) {
    lookup.channel.send(kFingerDatagram);
    std::vector<Text> replies;
    ReadReplies(lookup.channel, [&replies](const Text& content) { replies.push_back(content); });
    // A lookup that found no address at all leaves the column as it was.
    const bool anyTaken = WalkFingerReplies(replies, lookup.AddressTable);
    for (ui::StringGrid* grid : lookup.grids.both()) {
        ui::StringGrid::UpdateGuard batch(*grid);
        // Rows whose id cell is no integer text are skipped by the second pass, so an old address
        // there can only be removed here.
        if (anyTaken) {
            for (int row = 1; row < grid->rowCount(); ++row) {
                grid->setCell(PlayerColumn::Address, row, Text());
            }
        }
        for (int row = 1; row < grid->rowCount(); ++row) {
            const Text& idCell = grid->cell(PlayerColumn::Id, row);
            if (const auto address = AddressForIdCell(lookup.AddressTable, idCell)) {
                grid->setCell(PlayerColumn::Address, row, *address);
            }
        }
    }
}
