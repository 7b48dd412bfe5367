// What one accepted status reply costs on the real window: the poll tick's
// display step (clear the player columns, decode, the eleven lines of
// serverInfo, both grids, the labels; only what changed is rewritten and
// repainted) with a full server of 64 players, beside the
// decoding alone; the tick and its repaint when the reply is the last one
// again and when only the pings and the time on the map moved, as between
// two polls of a busy server; and the tick with the player register beside
// the tick without. Timings are reported, never asserted.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ProgramState.h"
#include "base/IntegerText.h"
#include "channel/ServerChannel.h"
#include "register/PlayerRegister.h"
#include "status/StatusReply.h"
#include "support/StatusReplyBuilder.h"

namespace {

Text FullServerReply() {
    StatusReplyBuilder builder;
    builder.set("maxplayers", "64").addPlayers(64);
    return builder.build();
}

// The full server a moment later: every ping and the time on the map have
// moved, nothing else has.
Text FullServerReplyLater() {
    StatusReplyBuilder builder;
    builder.set("maxplayers", "64").set("timeleft", "17:02");
    for (int i = 0; i < 64; ++i) {
        const Text n = IntToText(i);
        builder.addPlayer({.nick = "Gracz" + n,
                           .kills = n,
                           .deaths = IntToText(i % 7),
                           .ping = IntToText(140 + i),
                           .team = IntToText(i % 2)});
    }
    return builder.build();
}

// A server that answers every query at once, with its replies in turn.
class ReplayChannel : public ServerChannel {
public:
    explicit ReplayChannel(std::vector<Text> replies) : m_replies(std::move(replies)) {}
    void setHost(const Text& host) override { m_host = host; }
    void setPort(std::int32_t port) override { m_port = port; }
    const Text& host() const override { return m_host; }
    std::int32_t port() const override { return m_port; }
    void send(const Text&) override {}
    Text receive() override { return m_replies[m_next++ % m_replies.size()]; }

private:
    std::vector<Text> m_replies;
    std::size_t m_next = 0;
    Text m_host;
    std::int32_t m_port = 0;
};

// The main window, shown on the (offscreen) screen, aimed at the replaying
// server; the timer is stopped so that only the benchmark ticks.
struct Window {
    explicit Window(bool shown, std::vector<Text> replies = {FullServerReply()})
        : form(state, std::make_unique<ReplayChannel>(std::move(replies))) {
        form.targetAddress.setText("127.0.0.1");
        form.targetPort.setText("26001");
        form.pollTimer.setEnabled(false);
        if (shown) {
            form.show();
            QCoreApplication::processEvents();
        }
    }
    ProgramState state;
    MainWindow form;
};

// Decoding alone is measured by bench_status.
// One tick: its send and receive cost nothing here, so this is the display
// step of an accepted reply.
void PollTickDisplay(benchmark::State& state) {
    Window window(state.range(0) != 0);
    for (auto _ : state) {
        window.form.pollTick();
    }
    if (window.form.igiGrid.cell(1, 1) != "Gracz0" || window.form.serverInfo.lineCount() != 11) {
        state.SkipWithError("the reply was not displayed");
    }
}
BENCHMARK(PollTickDisplay)->ArgName("shown")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same followed by the repaint that the event loop does after the tick.
void PollTickDisplayAndRepaint(benchmark::State& state) {
    Window window(true);
    for (auto _ : state) {
        window.form.pollTick();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(PollTickDisplayAndRepaint)->Unit(benchmark::kMicrosecond);

// The same with replies that change only the pings and the time on the map
// from one tick to the next.
void PollTickPingsAndTimeAndRepaint(benchmark::State& state) {
    Window window(true, {FullServerReply(), FullServerReplyLater()});
    for (auto _ : state) {
        window.form.pollTick();
        QCoreApplication::processEvents();
    }
    if (window.form.igiGrid.cell(1, 1) != "Gracz0" || window.form.serverInfo.lineCount() != 11) {
        state.SkipWithError("the reply was not displayed");
    }
}
BENCHMARK(PollTickPingsAndTimeAndRepaint)->Unit(benchmark::kMicrosecond);

// The whole tick of a full server with and without the player register
// writing its sessions and count: what the register adds to every poll.
void PollTickRegister(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("zorbalin-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    {
        reg::PlayerRegister playerRegister(folder / "register.sqlite");
        Window window(false);
        reg::WallTime now = reg::WallClock::now();
        window.form.setWallClock([&now] { return now += std::chrono::seconds(3); });
        if (state.range(0) != 0) {
            window.form.setPlayerRegister(&playerRegister);
        }
        for (auto _ : state) {
            window.form.pollTick();
        }
        if (state.range(0) != 0 && playerRegister.openSessions() != 64) {
            state.SkipWithError("the register did not follow the players");
        }
        window.form.setPlayerRegister(nullptr);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(PollTickRegister)->ArgName("register")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
