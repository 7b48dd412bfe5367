// The player register's cost to the poll, and its file and memory over a
// long run.
//
// AnsweredPollFullServer: what one poll of a full server (65 players, all
// staying) adds, from the register's call to its commit, on a real file in
// a temporary folder. The goal is well under half a millisecond.
//
// PollsOf200Servers: what zorbalin-watch's register costs, polling 200
// servers of 20 players each through one register: one iteration is a
// round of 200 answered polls, every server's sessions going on (reported
// per poll too, as items). Each poll should cost what one server's does.
//
// RegisterOver100000Polls: three and a half days of a busy server on a
// sped-up clock: 30 to 65 players by the hour of the day, each leaving now
// and then (half an hour on average) and another joining in his place from
// a crowd of 3,000 nicks, some sharing an address; logged in all along, so
// the finger walk's addresses every 10 polls, a round of repeated commands
// with a 4 KiB reply every 100 polls (5 minutes), and the hourly retention.
// Reported: the file's size with its journal (goal: under 50 MB), the
// process's resident memory and SQLite's own after 10,000 polls and at the
// end, and the sessions followed in memory. Numbers are reported, never
// asserted.
#include <benchmark/benchmark.h>

#include "ResidentMemory.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/IntegerText.h"
#include "register/PlayerRegister.h"
#include "support/WorkingFolder.h"

namespace {

constexpr int kFullServer = kPlayerSlots;
constexpr int kPolls = 100'000;
constexpr int kCrowd = 3000;
constexpr std::chrono::seconds kPollEvery{3};

double FileMegabytes(const std::filesystem::path& file) {
    double bytes = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::path path = file;
        path += suffix;
        std::error_code ignored;
        const auto size = std::filesystem::file_size(path, ignored);
        bytes += ignored ? 0 : static_cast<double>(size);
    }
    return bytes / (1024 * 1024);
}

// Monday 2026-06-01, 00:00 UTC.
const reg::WallTime kStart{std::chrono::seconds(1'780'272'000)};

const reg::RegisterServer kServer{.host = "192.0.2.10", .port = 26001, .name = "Bench"};

PlayerSlot Player(int crowdIndex, int slot, int poll) {
    return {.id = IntToText(slot),
            .nick = "Gracz" + IntToText(crowdIndex),
            .kills = IntToText(poll % 40),
            .deaths = IntToText(poll % 17),
            .ping = IntToText(30 + crowdIndex % 90),
            .team = slot % 2 == 0 ? "IGI" : "Consp"};
}

void AnsweredPollFullServer(benchmark::State& state) {
    WorkingFolder folder;
    reg::PlayerRegister playerRegister(std::filesystem::path(folder.path()) / "register.sqlite");
    std::vector<PlayerSlot> listed;
    for (int slot = 0; slot < kFullServer; ++slot) {
        listed.push_back(Player(slot, slot, 0));
    }
    reg::WallTime at = kStart;
    // The sessions start outside the timing; every timed poll carries them on.
    playerRegister.answeredPoll(kServer, at, listed);
    int poll = 0;
    for (auto _ : state) {
        ++poll;
        for (int slot = 0; slot < kFullServer; ++slot) {
            listed[slot].kills = IntToText(poll % 40);
        }
        at += kPollEvery;
        playerRegister.answeredPoll(kServer, at, listed);
    }
    if (playerRegister.takeNotice() || playerRegister.openSessions() != kFullServer) {
        state.SkipWithError("the register did not follow the server");
    }
}
BENCHMARK(AnsweredPollFullServer)->Unit(benchmark::kMicrosecond);

void PollsOf200Servers(benchmark::State& state) {
    constexpr int kServers = 200;
    constexpr int kPlayersEach = 20;
    WorkingFolder folder;
    reg::PlayerRegister playerRegister(std::filesystem::path(folder.path()) / "register.sqlite");
    std::vector<reg::RegisterServer> servers;
    std::vector<std::vector<PlayerSlot>> listed(kServers);
    for (int server = 0; server < kServers; ++server) {
        servers.push_back({.host = "192.0.2." + IntToText(server % 250),
                           .port = static_cast<std::uint16_t>(26001 + server),
                           .name = "Bench " + IntToText(server)});
        for (int slot = 0; slot < kPlayersEach; ++slot) {
            listed[server].push_back(Player(server * kPlayersEach + slot, slot, 0));
        }
    }
    reg::WallTime at = kStart;
    // Every server's sessions start outside the timing.
    for (int server = 0; server < kServers; ++server) {
        playerRegister.answeredPoll(servers[server], at, listed[server]);
    }
    for (auto _ : state) {
        at += kPollEvery;
        for (int server = 0; server < kServers; ++server) {
            playerRegister.answeredPoll(servers[server], at, listed[server]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kServers);
    if (playerRegister.takeNotice() ||
        playerRegister.openSessions() != std::size_t{kServers * kPlayersEach}) {
        state.SkipWithError("the register did not follow every server");
    }
}
BENCHMARK(PollsOf200Servers)->Unit(benchmark::kMillisecond);

// How many players a busy server has at that hour: 30 at night, 65 in the
// evening.
int WantedPlayers(reg::WallTime at) {
    const auto hour = std::chrono::floor<std::chrono::hours>(at.time_since_epoch()).count() % 24;
    const int evening = static_cast<int>(hour >= 12 ? 24 - hour : hour);  // 0 .. 12
    return 30 + evening * 35 / 12;
}

void RegisterOver100000Polls(benchmark::State& state) {
    for (auto _ : state) {
        WorkingFolder folder;
        const auto file = std::filesystem::path(folder.path()) / "register.sqlite";
        reg::PlayerRegister playerRegister(file);
        std::mt19937 random(2026);
        std::vector<int> playing;  // crowd indexes, in the server's order
        std::vector<bool> onServer(kCrowd, false);
        std::uniform_int_distribution<int> anyone(0, kCrowd - 1);
        const Text reply(4096, 'r');
        double residentAt10000 = 0;
        double sqliteAt10000 = 0;
        int notices = 0;

        reg::WallTime at = kStart;
        for (int poll = 0; poll < kPolls; ++poll, at += kPollEvery) {
            // Each player leaves with a chance of 1 in 600 a poll (half an
            // hour), and the server fills up to what the hour brings.
            std::erase_if(playing, [&](int who) {
                const bool leaves = random() % 600 == 0;
                if (leaves) {
                    onServer[who] = false;
                }
                return leaves;
            });
            while (static_cast<int>(playing.size()) < WantedPlayers(at)) {
                const int who = anyone(random);
                if (!onServer[who]) {
                    onServer[who] = true;
                    playing.push_back(who);
                }
            }
            std::vector<PlayerSlot> listed;
            for (int slot = 0; slot < static_cast<int>(playing.size()); ++slot) {
                listed.push_back(Player(playing[slot], slot, poll));
            }
            playerRegister.answeredPoll(kServer, at, listed);

            if (poll % 10 == 0) {
                // Three nicks share each address.
                std::vector<std::pair<Text, Text>> addresses;
                for (const int who : playing) {
                    addresses.emplace_back(
                        "Gracz" + IntToText(who),
                        "10.0." + IntToText(who / 3 / 250) + "." + IntToText(who / 3 % 250));
                }
                playerRegister.addressesSeen(kServer, at, addresses);
            }
            if (poll % 100 == 0) {
                playerRegister.recordAction(kServer, {.at = at,
                                                      .kind = reg::ActionKind::Repeated,
                                                      .command = "sv listmaps\nsv status",
                                                      .reply = reply});
            }
            if (poll % 1200 == 0) {
                playerRegister.applyRetention(at);
            }
            while (playerRegister.takeNotice()) {
                ++notices;
            }
            if (poll == 10'000) {
                residentAt10000 = ResidentKilobytes();
                sqliteAt10000 = static_cast<double>(sqlite3_memory_used()) / 1024;
            }
        }
        const double residentAtEnd = ResidentKilobytes();
        state.counters["file_MB"] = FileMegabytes(file);
        state.counters["rss_10000_kB"] = residentAt10000;
        state.counters["rss_end_kB"] = residentAtEnd;
        state.counters["rss_growth_kB"] = residentAtEnd - residentAt10000;
        // SQLite's page cache fills up to its bound (2 MB) in the first
        // polls; what the process gains afterwards is mostly that.
        state.counters["sqlite_10000_kB"] = sqliteAt10000;
        state.counters["sqlite_end_kB"] = static_cast<double>(sqlite3_memory_used()) / 1024;
        state.counters["sqlite_highwater_kB"] =
            static_cast<double>(sqlite3_memory_highwater(0)) / 1024;
        state.counters["open_sessions"] = static_cast<double>(playerRegister.openSessions());
        state.counters["players_known"] =
            static_cast<double>(playerRegister.findPlayers("", kCrowd * 2).size());
        if (notices != 0) {
            state.SkipWithError("the register failed");
        }
    }
}
BENCHMARK(RegisterOver100000Polls)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
