// The window's memory over a long run on a sped-up clock: logged in, two
// commands repeated every 30 s (every tenth poll of 3 s) that get replies,
// the address lookup after every poll, and a player joining (and greeted)
// on every poll, 100,000 polls in all, which is three and a half days, with
// the player register on.
//
// Run on the real window with a scripted server: every tick and every
// exchange the timers would start is called in the order the clock would
// start it, and nothing waits. The process's resident memory is reported
// once the command output has reached its bound, at the half and at the
// end: with the bounds it stays within the allocator's noise of a megabyte
// or so after the first half (and the whole process within 40 MiB); without
// the bound on lines (the second run; the bound on characters still holds)
// the boxes fill to that other bound. Numbers are reported, never asserted.
#include <benchmark/benchmark.h>

#include "ResidentMemory.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "app/ProgramState.h"
#include "base/IntegerText.h"
#include "base/Sleep.h"
#include "register/PlayerRegister.h"
#include "support/ScriptedChannel.h"
#include "support/StatusReplyBuilder.h"
#include "support/WorkingFolder.h"

namespace {

constexpr int kPolls = 100000;
// A repeat every 30 s with a poll every 3 s.
constexpr int kPollsPerRepeat = 10;
constexpr int kPlayers = 16;
// The window is painted every hundredth poll only: painting every poll would
// make the soak take ten times as long, and what a paint keeps (the laid-out
// lines in view) is the same whichever poll it follows.
constexpr int kPollsPerRepaint = 100;

// A reply as the server frames it: 24 characters of header, the content and
// 4 characters of trailer.
Text Framed(const Text& content) {
    return Text(24, 'h') + content + "tttt";
}

// The poll at which the player in `slot` at poll `poll` joined: one slot
// after the other gets a newcomer, one every poll.
int JoinedAt(int poll, int slot) {
    return poll - (poll - slot + kPlayers) % kPlayers;
}

// The id the game gave that player: the next free one of 0 .. 99.
Text IdOf(int poll, int slot) {
    return IntToText(JoinedAt(poll, slot) % 100);
}

// The roster at poll `poll`: kPlayers players, the one in slot
// poll % kPlayers newly joined under an id and a nick of its own.
StatusReplyBuilder Roster(int poll) {
    StatusReplyBuilder reply;
    for (int slot = 0; slot < kPlayers; ++slot) {
        reply.addPlayer({.nick = "Gracz" + IntToText(JoinedAt(poll, slot)),
                         .kills = IntToText(poll % 50),
                         .ping = IntToText(40 + slot),
                         .team = IntToText(slot % 2),
                         .key = "player_" + IdOf(poll, slot)});
    }
    return reply;
}

// The address lookup's replies to /sv finger: nick and " id address" for each
// player, then the count.
std::vector<Text> FingerReplies(int poll) {
    std::vector<Text> replies;
    for (int slot = 0; slot < kPlayers; ++slot) {
        replies.push_back(Framed("Gracz" + IntToText(JoinedAt(poll, slot))));
        replies.push_back(Framed(" " + IdOf(poll, slot) + " 10.0.0." + IntToText(slot) + "\n"));
    }
    replies.push_back(Framed(IntToText(kPlayers) + " player(s) listed"));
    return replies;
}

// What each repeated command gets: four lines of some 50 characters, each
// its own datagram, then the silence that ends the command's replies.
void QueueCommandReplies(ScriptedChannel& channel, const Text& command, int repeat) {
    for (int line = 0; line < 4; ++line) {
        channel.queueReceive(Framed(command + ": line " + IntToText(line) +
                                    " of the answer to repeat " + IntToText(repeat)));
    }
    channel.queueTimeout();
}

// The main window logged in to the scripted server, its timers stopped so
// that only the soak ticks, with the player register on in a file of its own
// on the soak's clock (every poll, every lookup and every command recorded).
struct Window {
    Window() {
        playerRegister = std::make_unique<reg::PlayerRegister>(
            std::filesystem::path(folder.path()) / "register.sqlite");
        auto scripted = std::make_unique<ScriptedChannel>();
        channel = scripted.get();
        form = std::make_unique<MainWindow>(state, std::move(scripted));
        form->setWallClock([this] { return now; });
        form->setPlayerRegister(playerRegister.get());
        form->targetAddress.setText("127.0.0.1");
        form->targetPort.setText("26001");
        form->password.setText("haslo");
        channel->queueReceive(Text(65, 'L'));
        form->loginClicked();
        form->repeatList.setText("sv listmaps\nsv status\n");
        for (ui::Timer* timer : {&form->pollTimer, &form->repeatTimer, &form->welcomeTimer}) {
            timer->setEnabled(false);
        }
        form->show();
        QCoreApplication::processEvents();
    }

    // One poll of 3 s and what the clock starts within it.
    void poll(int number) {
        now = kStart + std::chrono::seconds(3) * number;
        channel->queueReceive(Roster(number).build()).queueReceives(FingerReplies(number));
        channel->queueTimeout();
        form->pollTick();
        // The welcome cycle: the greeting of whoever joined since its last
        // snapshot, and the next snapshot.
        form->welcomeTick();
        form->welcomeTick();
        if (number % kPollsPerRepeat == 0) {
            QueueCommandReplies(*channel, "sv listmaps", number / kPollsPerRepeat);
            QueueCommandReplies(*channel, "sv status", number / kPollsPerRepeat);
            form->repeatTick();
        }
        for (const Text& sent : channel->sentTexts()) {
            greetings += sent.rfind("/lo announce", 0) == 0 ? 1 : 0;
        }
        // The scripted server's own record of sends is no part of the window.
        channel->clearSent();
        if (number % kPollsPerRepaint == 0) {
            QCoreApplication::processEvents();
        }
    }

    static constexpr reg::WallTime kStart{std::chrono::hours(24 * 365 * 57)};
    WorkingFolder folder;
    reg::WallTime now = kStart;
    std::unique_ptr<reg::PlayerRegister> playerRegister;
    ProgramState state;
    ScriptedChannel* channel = nullptr;
    std::unique_ptr<MainWindow> form;
    int greetings = 0;
};

void WindowMemoryOver100000Polls(benchmark::State& state) {
    const bool bounded = state.range(0) != 0;
    SetSleeperForTesting([](unsigned) {});
    for (auto _ : state) {
        const double before = ResidentKilobytes();
        Window window;
        if (!bounded) {
            window.form->adminOutput.edit()->setMaximumBlockCount(0);
            window.form->serverInfo.edit()->setMaximumBlockCount(0);
        }
        int number = 0;
        // Until the command output is as long as the bound lets it grow.
        while (number < kPolls &&
               window.form->adminOutput.lineCount() < ui::Memo::kScrollbackLines &&
               window.form->adminOutput.heldBytes() <
                   ui::Memo::kScrollbackBytes - 4 * ui::Memo::kBytesPerLine) {
            window.poll(number++);
        }
        const int filledAt = number;
        const double filled = ResidentKilobytes();
        while (number < kPolls / 2) {
            window.poll(number++);
        }
        const double half = ResidentKilobytes();
        while (number < kPolls) {
            window.poll(number++);
        }
        const double end = ResidentKilobytes();
        state.counters["greetings"] = window.greetings;
        state.counters["polls_to_fill"] = filledAt;
        state.counters["output_lines"] = window.form->adminOutput.lineCount();
        state.counters["rss_start_kB"] = before;
        state.counters["rss_filled_kB"] = filled;
        state.counters["rss_half_kB"] = half;
        state.counters["rss_end_kB"] = end;
        // The allocator settles in the first half; a leak goes on growing.
        state.counters["second_half_growth_kB"] = end - half;
        if (window.form->igiGrid.cell(1, 1).empty() || window.channel->pendingReceives() != 0 ||
            window.greetings < kPolls / 2) {
            state.SkipWithError("the scripted server and the window went out of step");
        }
    }
    SetSleeperForTesting({});
}
BENCHMARK(WindowMemoryOver100000Polls)
    ->ArgName("bounded")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
