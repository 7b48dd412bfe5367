/*
 * Times the decoding of one full status reply in memory, without a window or a network. Each
 * benchmark builds its reply once, before the timed loop, so building it is not counted. The first
 * two differ only in where the element list lives, so the gap between their times is the cost of a
 * new list per reply.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "status/StatusReply.h"
#include "support/StatusReplyBuilder.h"

namespace {

// A full server: 64 players, realistic keys and values, the closing pairs.
Text FullServerReply() {
    StatusReplyBuilder builder;
    builder.set("maxplayers", "64").addPlayers(64);
    return builder.build();
}

// What a poll does: a fresh element list for every reply.
void DecodeFullServerReply(benchmark::State& state) {
    const Text reply = FullServerReply();
    // Kept across iterations in both decode benchmarks, so the table's reuse does not blur their
    // comparison.
    PlayerTable players;
    for (auto _ : state) {
        std::vector<Text> elements;
        ServerStatus status = DecodeStatusReply(reply, elements, players);
        // Without a visible use of the results the compiler could drop the work being timed.
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(players);
    }
    // Total bytes over the whole run, from which the library reports bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(reply.size()));
}
BENCHMARK(DecodeFullServerReply);

// The same with one element list kept across replies.
void DecodeFullServerReplyReusingElements(benchmark::State& state) {
    const Text reply = FullServerReply();
    PlayerTable players;
    // Outside the loop, so each decode gets the list as the previous one left it, with its
    // storage.
    std::vector<Text> elements;
    for (auto _ : state) {
        ServerStatus status = DecodeStatusReply(reply, elements, players);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(players);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(reply.size()));
}
BENCHMARK(DecodeFullServerReplyReusingElements);

void SplitFullServerReply(benchmark::State& state) {
    const Text reply = FullServerReply();
    for (auto _ : state) {
        // Built and destroyed within the iteration, so its allocations are part of the time.
        std::vector<Text> elements;
        SplitText(reply, "\\", elements);
        benchmark::DoNotOptimize(elements);
    }
}
BENCHMARK(SplitFullServerReply);

}  // namespace

BENCHMARK_MAIN();
