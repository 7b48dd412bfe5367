/*
 * Runs the administration exchanges behind the window's controls and reports them to optional
 * callbacks. The contexts hold references to the caller's widgets, channel and state, so the login
 * flag, the welcome phase and the lists persist between calls although each context is passed as
 * const. Login must succeed first: it enables the controls and the welcome timer, and repeat
 * rounds and welcome ticks do nothing on the channel without its flag. Replies go to the memo or
 * the address table, and their joined text goes to the callback.
 */
#include "admin/ui/Administration.h"

#include "admin/AddressLookup.h"
#include "admin/AdminReplies.h"
#include "admin/WelcomeAnnouncements.h"
#include "base/IntegerText.h"
#include "base/Translation.h"
#include "channel/ServerChannel.h"
#include "status/PlayerColumns.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/StringGrid.h"
#include "ui/Timer.h"

namespace {

constexpr std::size_t kLongestCommand = 4096;
constexpr unsigned kAnnounceInterval = 3000;
constexpr unsigned kSnapshotInterval = 1;

// Shows each reply's content in the memo and returns them, one per line.
Text AppendContent(ui::Memo& memo, ServerChannel& channel) {
    // Each content is followed by a line feed, the last one included: "a" and "b" become "a\nb\n",
    // and an empty content leaves an empty line.
    Text replies;
    ReadReplies(channel, [&memo, &replies](const Text& content) {
        memo.appendLine(content);
        replies += content;
        replies += Text("\n");
    });
    return replies;
}

}  // namespace

void LogIn(const LoginContext& login) {
    if (!AimChannelOrTellUser(login.channel, login.target)) {
        return;
    }
    login.channel.send(CommandDatagram(login.password.text()));
    const bool accepted = IsAcceptedLogin(login.channel.receive());
    // Called before the outcome is acted on, so it hears of refusals as well, and the login flag
    // is not yet set when it runs.
    if (login.loginAnswered) {
        login.loginAnswered(accepted);
    }
    if (!accepted) {
        login.adminOutput.appendLine(Tr("Administration", "Brak dostępu - Złe hasło."));
        return;
    }
    login.loggedIn = true;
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
    if (command.empty()) {
        ui::ShowMessage(Tr("Administration", "Podaj komende!"));
        return;
    }
    if (!AimChannelOrTellUser(typed.channel, typed.target)) {
        return;
    }
    typed.channel.send(CommandDatagram(command));
    const Text replies = AppendContent(typed.adminOutput, typed.channel);
    // Reached only when the reading has ended, by silence or by a bound; with no reply at all the
    // callback gets an empty text.
    if (typed.answered) {
        typed.answered(command, replies);
    }
}

void ApplyRepeatInterval(const ui::LineEdit& repeatSeconds, ui::Timer& repeatTimer) {
    // Multiplied in 64 bits for the range check below: 2,200,000 s is 2,200,000,000 ms, more than
    // a 32-bit int holds. On refusal the timer keeps its interval and its running state.
    std::int32_t seconds = 0;
    // Negative intervals, and intervals beyond what the timer can count, are
    // no more a number of seconds to wait than a word is.
    if (!TryTextToInt(repeatSeconds.text(), seconds) || seconds < 0 ||
        static_cast<std::int64_t>(seconds) * 1000 > ui::Timer::kMaxInterval) {
        ui::ShowMessage(Tr("Administration", "Podaj liczbę"));
        return;
    }
    repeatTimer.setInterval(static_cast<unsigned>(seconds) * 1000u);
    repeatTimer.setEnabled(true);
}

std::vector<Text> RepeatedCommandLines(const ui::Memo& repeatList) {
    std::vector<Text> lines = repeatList.lines();
    for (Text& line : lines) {
        // Only shortens; resizing without this test would pad shorter lines with null characters
        // up to 4096.
        if (line.size() > kLongestCommand) {
            line.resize(kLongestCommand);
        }
    }
    return lines;
}

void SendRepeatedCommands(const RepeatContext& repeat) {
    if (!repeat.repeatEnabled.checked()) {
        return;
    }
    CommandPacing pacing;
    // Turns true with the first line that goes out. It keeps the aiming to once per round and
    // later tells whether there is anything to report.
    bool aimed = false;
    Text sent;
    Text replies;
    for (const Text& line : RepeatedCommandLines(repeat.repeatList)) {
        if (!repeat.loggedIn) {
            repeat.adminOutput.appendLine(Tr("Administration", "niezalogowany"));
            continue;
        }
        if (!aimed) {
            AimChannel(repeat.channel, repeat.target);
            aimed = true;
        }
        repeat.channel.send(CommandDatagram(line));
        // Blocks after every fifth send of this round, before that command's replies are read.
        pacing.afterSend();
        Text these = AppendContent(repeat.adminOutput, repeat.channel);
        // The memo already shows the replies in full; only the report is cut, per command. Replies
        // of 5000, 100 and 6000 bytes add 4096 + 100 + 4096 = 8292 to it.
        if (these.size() > kRoundReplyBytes) {
            these.resize(kRoundReplyBytes);
        }
        sent += line;
        sent += Text("\n");
        replies += these;
    }
    // An empty list or a logged-out round leaves this false, so the callback is not told of rounds
    // without a send.
    if (aimed && repeat.roundSent) {
        repeat.roundSent(sent, replies);
    }
}

void RunWelcomeCycle(const WelcomeContext& w) {
    // The timer keeps ticking while greeting is off; phase, list and interval stay as they are
    // until it is on again.
    if (!w.greetNewPlayers.checked() || !w.loggedIn) {
        return;
    }
    if (w.snapshotPhase) {
        TakeSnapshot(w.playerTable, w.listedPlayers, w.welcomeList);
    } else {
        const std::vector<Text> nicks = NicksToGreet(w.playerTable, w.listedPlayers, w.welcomeList);
        // Without anyone to greet the channel is left as it is, but the phase below still
        // advances.
        if (!nicks.empty()) {
            AimChannel(w.channel, w.target);
        }
        // Nothing is read back: the replies are discarded before the next
        // exchange sends.
        for (const Text& nick : nicks) {
            const Text datagram = AnnouncementFor(nick);
            w.channel.send(datagram);
            if (w.announced) {
                // The datagram is "/" and the command.
                w.announced(datagram.substr(1));
            }
        }
    }
    w.snapshotPhase = !w.snapshotPhase;
    // Chosen by the phase that comes next: a snapshot is followed by 3000 ms, in which newcomers
    // can appear in the table, and an announcement round by 1 ms, so the next snapshot is taken
    // almost at once.
    w.welcomeTimer.setInterval(w.snapshotPhase ? kSnapshotInterval : kAnnounceInterval);
    if (w.snapshotPhase) {
        // Done on entering the snapshot phase, because TakeSnapshot only adds. Otherwise the ids
        // of players who left would stay, and they would not be greeted on returning.
        w.welcomeList.clear();
    }
}

void LookupPlayerAddresses(const AddressLookupContext& lookup) {
    lookup.channel.send(kFingerDatagram);
    std::vector<Text> replies;
    ReadReplies(lookup.channel, [&replies](const Text& content) { replies.push_back(content); });
    // Told before the table is refilled, and also when no reply came, then with an empty text.
    if (lookup.answered) {
        Text all;
        for (const Text& reply : replies) {
            all += reply;
            all += Text("\n");
        }
        lookup.answered(all);
    }
    // A lookup that found no address at all leaves the column as it was.
    const bool anyTaken = WalkFingerReplies(replies, lookup.addressTable);
    for (ui::StringGrid* grid : lookup.grids.both()) {
        // Lives for one grid's turn of the loop, so it spans both passes over that grid.
        ui::StringGrid::UpdateGuard batch(*grid);
        // Needed for rows without an integer id, which the pass below skips and which would
        // otherwise keep an earlier address. Both passes start at row 1 and leave row 0 alone.
        if (anyTaken) {
            for (int row = 1; row < grid->rowCount(); ++row) {
                grid->setCell(PlayerColumn::Address, row, Text());
            }
        }
        for (int row = 1; row < grid->rowCount(); ++row) {
            const Text& idCell = grid->cell(PlayerColumn::Id, row);
            if (const auto address = AddressForIdCell(lookup.addressTable, idCell)) {
                grid->setCell(PlayerColumn::Address, row, *address);
            }
        }
    }
}
