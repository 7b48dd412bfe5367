// The poll journal's cost: its CPU per reply, its bytes on disk and the
// memory its writer holds.
//
// JournalWeekOfABusyServer/<frame age s>/<level>: a week of a busy server as
// zorbalin-watch polls it, one answered status reply every 10 s (60,480), 24
// players whose kills, deaths and pings move and who come and go (a nick
// changes every half an hour or so), the server's clock and time left
// running: replies built as the game writes them. Each iteration is one
// reply recorded (CPU per record), on a real folder in a temporary folder;
// reported: the files' bytes for the week, bytes per reply, and what the
// uncompressed replies would have been.
//
// JournalHeld200Servers/<frame age s>: 200 such servers for an hour:
// what the writer holds in memory at most (its frames and the compression
// context). Numbers are reported, never asserted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "base/IntegerText.h"
#include "journal/JournalReader.h"
#include "journal/PollJournal.h"
#include "support/StatusReplyBuilder.h"
#include "support/WorkingFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr int kPlayers = 24;
constexpr std::chrono::seconds kPollEvery{10};
constexpr int kPollsAWeek = 7 * 24 * 3600 / 10;

// Monday 2027-01-04, 00:00 UTC.
const journal::WallTime kStart{std::chrono::seconds(1'799'020'800)};

// A busy server's replies, one per poll, as they change from poll to poll.
class BusyServer {
public:
    explicit BusyServer(unsigned seed) : m_random(seed) {
        for (int slot = 0; slot < kPlayers; ++slot) {
            m_players.push_back(newPlayer());
        }
    }

    Text next(int poll) {
        for (auto& player : m_players) {
            // 1 in 180 polls: half an hour on the server on average.
            if (m_random() % 180 == 0) {
                player = newPlayer();
            }
            if (m_random() % 30 == 0) {
                player.kills = IntToText(TextToInt(player.kills) + 1);
            }
            if (m_random() % 35 == 0) {
                player.deaths = IntToText(TextToInt(player.deaths) + 1);
            }
            player.ping = IntToText(TextToInt(player.ping) / 10 * 10 + m_random() % 10);
        }
        StatusReplyBuilder reply;
        const int seconds = poll * 10;
        const int left = 20 * 60 - seconds % (20 * 60);
        reply.set("hostname", "Polski Serwer IGI2 24/7")
            .set("maxplayers", "32")
            .set("uptime", IntToText(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
                               TwoDigits(seconds % 60))
            .set("timeleft", IntToText(left / 60) + ":" + TwoDigits(left % 60))
            .set("mapname", kMaps[static_cast<std::size_t>(seconds / (20 * 60)) % kMaps.size()]);
        for (const auto& player : m_players) {
            reply.addPlayer(player);
        }
        return reply.build();
    }

private:
    static inline const std::vector<Text> kMaps = {"Timberland", "Sandstorm", "Chinese Temple",
                                                   "Forest Outpost", "Missile Base"};

    static Text TwoDigits(int value) { return (value < 10 ? "0" : "") + IntToText(value); }
    static std::int64_t TextToInt(const Text& text) { return std::stoll(text.bytes()); }

    StatusReplyBuilder::Player newPlayer() {
        const auto nick = IntToText(m_random() % 3000);
        return {.nick = "Gracz" + nick,
                .kills = "0",
                .deaths = "0",
                .ping = IntToText(30 + m_random() % 150),
                .team = IntToText(m_random() % 2)};
    }

    std::mt19937 m_random;
    std::vector<StatusReplyBuilder::Player> m_players;
};

double FolderBytes(const std::filesystem::path& folder) {
    double bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            bytes += static_cast<double>(entry.file_size());
        }
    }
    return bytes;
}

void JournalWeekOfABusyServer(benchmark::State& state) {
    BusyServer server(2027);
    std::vector<Text> replies;
    double replyBytes = 0;
    for (int poll = 0; poll < kPollsAWeek; ++poll) {
        replies.push_back(server.next(poll));
        replyBytes += static_cast<double>(replies.back().size());
    }
    WorkingFolder working;
    const auto folder = std::filesystem::path(working.path()) / "register.journal";
    std::chrono::steady_clock::time_point now{};
    const journal::Server polled{.host = "192.0.2.10", .port = 26001};
    std::size_t records = 0;
    {
        journal::PollJournal poll(folder, 7, [&] { return now; },
                                  {.frameAge = std::chrono::seconds(state.range(0)),
                                   .compressionLevel = static_cast<int>(state.range(1))});
        for (auto _ : state) {
            const auto i = records++ % replies.size();
            poll.record(polled, kStart + static_cast<int>(i) * kPollEvery, replies[i]);
            now += kPollEvery;
        }
        poll.flush();
        if (poll.takeNotice() || poll.droppedOverBound() != 0) {
            state.SkipWithError("the journal did not keep every reply");
        }
    }
    const double bytes = FolderBytes(folder);
    state.counters["disk_MB_week"] = bytes / 1e6;
    state.counters["disk_B_reply"] = bytes / static_cast<double>(records);
    state.counters["raw_B_reply"] = replyBytes / static_cast<double>(replies.size());
    state.counters["ratio"] = replyBytes / bytes;
    const auto read = journal::JournalReader(folder, polled).records(kStart, kStart + 8 * 24h);
    if (read.size() != records) {
        state.SkipWithError("the reader did not read every reply back");
    }
}
BENCHMARK(JournalWeekOfABusyServer)
    ->ArgNames({"frame_s", "level"})
    ->Args({60, 3})
    ->Args({300, 3})
    ->Args({600, 3})
    ->Args({300, 6})
    ->Iterations(kPollsAWeek)
    ->Unit(benchmark::kMicrosecond);

void JournalHeld200Servers(benchmark::State& state) {
    constexpr int kServers = 200;
    constexpr int kPolls = 3600 / 10;
    std::vector<BusyServer> servers;
    for (int s = 0; s < kServers; ++s) {
        servers.emplace_back(static_cast<unsigned>(s));
    }
    for (auto _ : state) {
        WorkingFolder working;
        std::chrono::steady_clock::time_point now{};
        journal::PollJournal poll(std::filesystem::path(working.path()) / "register.journal", 7,
                                  [&] { return now; },
                                  {.frameAge = std::chrono::seconds(state.range(0))});
        std::size_t held = 0;
        for (int round = 0; round < kPolls; ++round) {
            for (int s = 0; s < kServers; ++s) {
                poll.record({.host = "192.0.2." + IntToText(s), .port = 26001},
                            kStart + round * kPollEvery,
                            servers[static_cast<std::size_t>(s)].next(round));
            }
            poll.prune(kStart + round * kPollEvery);
            held = std::max(held, poll.heldBytes());
            now += kPollEvery;
        }
        state.counters["held_kB"] = static_cast<double>(held) / 1024;
    }
}
BENCHMARK(JournalHeld200Servers)
    ->ArgNames({"frame_s"})
    ->Arg(60)
    ->Arg(300)
    ->Arg(600)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
