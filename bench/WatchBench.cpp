// What zorbalin-watch costs with 200 servers every 10 s: the CPU of one poll
// round against a stand-in on 127.0.0.1 (the real exchanges, side by side on
// the pool's threads), and its memory over 100,000 polls of changing
// servers, stepped on an injected clock so that they take no 10 s each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "ResidentMemory.h"
#include "standin/StandinServer.h"
#include "watch/Watcher.h"

namespace {

using namespace std::chrono_literals;

constexpr int kServers = 200;
constexpr auto kInterval = 10s;

std::vector<ServerAddress> SameServerTimes(std::uint16_t port) {
    // The stand-in answers whoever asks, so 200 entries of it are 200 servers
    // to the watcher: one schedule and one watch state each.
    return std::vector<ServerAddress>(kServers,
                                      ServerAddress{.host = "127.0.0.1", .port = port, .name = {}});
}

// One interval of the injected clock: every server's poll started as it falls
// due, then the round's answers taken.
void PollRoundOfTwoHundred(benchmark::State& state) {
    standin::StandinServer server;
    server.setRecordLimit(16);
    server.start();
    const QueryOptions options;
    PollPool pool(
        PollThreadsFor(kServers, options.timeout, kInterval),
        [&](const ServerAddress& address, LookUpHold) { return QueryServer(address, options); });
    WatchClock::time_point now{};
    int events = 0;
    Watcher watcher(
        SameServerTimes(server.port()), kInterval, {}, pool,
        [&](const ServerAddress&, const WatchedServer&, const WatchEvent&) { ++events; }, now);
    for (auto _ : state) {
        const WatchClock::time_point end = now + kInterval;
        while (now < end) {
            now = watcher.step(now);
        }
        while (watcher.polling() > 0) {
            watcher.wait(std::chrono::steady_clock::now() + 100ms);
            watcher.step(now);
        }
    }
    state.counters["events"] = events;
    state.SetItemsProcessed(state.iterations() * kServers);
}
BENCHMARK(PollRoundOfTwoHundred)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Answers that keep changing: players join and leave, servers go down and
// come back, so every rule and every event has its turn.
QueryResult Changing(std::int32_t port, std::uint64_t poll) {
    QueryResult result;
    if ((poll / 40 + static_cast<std::uint64_t>(port)) % 7 == 0) {
        result.outcome = {QueryFailure::NoAnswer, "no answer within 700 ms"};
        return result;
    }
    const int players = static_cast<int>((poll + static_cast<std::uint64_t>(port)) % 17);
    result.status.mapName = "Sandstorm";
    result.status.playerCount = players;
    result.status.maxPlayers = 16;
    for (int i = 0; i < players; ++i) {
        const std::uint64_t who = poll / 3 + static_cast<std::uint64_t>(i);
        result.players[static_cast<std::size_t>(i)] = {
            .id = Text(std::to_string(who % 60).c_str()),
            .nick = Text(("Gracz-" + std::to_string(who)).c_str()),
            .kills = "0",
            .deaths = "0",
            .ping = "40",
            .team = i % 2 == 0 ? "IGI" : "Consp"};
    }
    result.listed = players;
    return result;
}

void MemoryOverAHundredThousandPolls(benchmark::State& state) {
    std::uint64_t polls = 0;
    PollPool pool(0, [&](const ServerAddress& address, LookUpHold) {
        return Changing(address.port, polls++);
    });
    std::vector<ServerAddress> servers;
    for (int i = 0; i < kServers; ++i) {
        servers.push_back({.host = "10.0.0.1", .port = 1000 + i, .name = "Serwer"});
    }
    WatchClock::time_point now{};
    std::uint64_t events = 0;
    Watcher watcher(
        servers, kInterval,
        {.events = {.joins = true, .full = true, .emptyMinutes = 5},
         .watchlist = {"Gracz-7", "Gracz-700"}},
        pool, [&](const ServerAddress&, const WatchedServer&, const WatchEvent&) { ++events; },
        now);
    double afterTenThousand = 0;
    for (auto _ : state) {
        while (polls < 100000) {
            now = watcher.step(now);
            if (afterTenThousand == 0 && polls >= 10000) {
                afterTenThousand = ResidentKilobytes();
            }
        }
    }
    state.counters["events"] = static_cast<double>(events);
    state.counters["rss_kB_after_10k"] = afterTenThousand;
    state.counters["rss_kB_after_100k"] = ResidentKilobytes();
}
BENCHMARK(MemoryOverAHundredThousandPolls)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
