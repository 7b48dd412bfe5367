#include <benchmark/benchmark.h>

#include "ResidentMemory.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include "base/IntegerText.h"
#include "rules/RuleEngine.h"
#include "rules/RuleSpec.h"
#include "support/StatusReplyBuilder.h"

namespace {

using namespace rules;
using namespace std::chrono_literals;

// A register that knows every player's address and no ban, as most are. The
// two players of high ping are exempt: the rules look at them every poll but
// kick nobody, so that the rules never pause (a paused server's poll costs
// next to nothing, which would flatter the figures).
class QuietRegister : public RegisterFacts {
public:
    bool exempt(const Text& nick, const std::optional<Text>&) const override {
        return nick.starts_with("Gracz0_") || nick.starts_with("Gracz1_");
    }
    std::optional<Text> addressOf(const Text& nick, WallTime) const override {
        return "10.0." + IntToText(static_cast<std::int64_t>(nick.size())) + ".1";
    }
    std::optional<BanMatch> banOfAddress(const Text&) const override { return std::nullopt; }
    std::optional<BanMatch> banOfAlias(const Text&, const std::optional<Text>&) const override {
        return std::nullopt;
    }
    int nicksOfAddress(const Text&) const override { return 1; }
};

// 50 rules of every kind: ping kickers with several bounds, name filters of
// 20 words, evasion, restarts, and rules written out (pings and nick
// patterns per player every poll, greetings, counts, times of day).
RuleSet FiftyRules() {
    RuleSet set;
    const auto add = [&set](Rule rule) {
        rule.name = "r" + IntToText(static_cast<std::int64_t>(set.rules.size()));
        set.rules.push_back(std::move(rule));
    };
    for (int i = 0; i < 10; ++i) {
        Rule rule;
        rule.preset = Rule::Preset::Ping;
        rule.ping.maxPing = 200 + 20 * i;
        add(rule);
    }
    for (int i = 0; i < 10; ++i) {
        Rule rule;
        rule.preset = Rule::Preset::Names;
        for (int w = 0; w < 20; ++w) {
            rule.names.words.push_back("slowo" + IntToText(i * 20 + w));
        }
        add(rule);
    }
    for (int i = 0; i < 5; ++i) {
        Rule rule;
        rule.preset = Rule::Preset::Evasion;
        add(rule);
    }
    for (int i = 0; i < 5; ++i) {
        Rule rule;
        rule.preset = Rule::Preset::Restart;
        rule.restart.at = {60 * i};
        rule.restart.hook = {"/bin/true"};
        add(rule);
    }
    for (int i = 0; i < 20; ++i) {
        Rule rule;
        switch (i % 4) {
            case 0:
                rule.when = {.trigger = Trigger::EveryPoll};
                rule.conditions = {
                    {.kind = Condition::Kind::PingAverageAbove, .value = 300 + i, .span = 120s},
                    {.kind = Condition::Kind::PlayersAtLeast, .value = 10}};
                rule.steps = {{.kind = Step::Kind::WarnAndKick, .text = "{nick}: ping {ping}"}};
                break;
            case 1:
                rule.when = {.trigger = Trigger::EveryPoll};
                rule.conditions = {
                    {.kind = Condition::Kind::NickMatches, .pattern = "*bot" + IntToText(i) + "*"}};
                rule.steps = {{.kind = Step::Kind::Kick}};
                break;
            case 2:
                rule.when = {.trigger = Trigger::PlayerJoins};
                rule.steps = {{.kind = Step::Kind::Announce, .text = "Witaj {nick}"}};
                break;
            case 3:
                rule.when = {.trigger = Trigger::PlayersAbove, .count = 60};
                rule.conditions = {
                    {.kind = Condition::Kind::TimeBetween, .from = {22 * 60}, .until = {6 * 60}}};
                rule.steps = {{.kind = Step::Kind::Command, .text = "sv gotonext"}};
                break;
        }
        add(rule);
    }
    return set;
}

// The n-th poll of a full server, 10 s apart: 64 players whose pings wander,
// two of them high, and one player in 30 leaving for a new one every minute.
Poll FullServerPoll(WallTime start, int n) {
    Poll poll;
    poll.at = start + n * 10s;
    poll.whole = true;
    poll.map = "Timberland";
    poll.timeLeft = "15:00";
    poll.playerCount = 64;
    for (int i = 0; i < 64; ++i) {
        const int generation = (n / 6 + i) / 30;
        const int ping = i < 2 ? 400 : 40 + (i * 7 + n) % 90;
        poll.players.push_back({.number = i,
                                .nick = "Gracz" + IntToText(i) + "_" + IntToText(generation),
                                .ping = ping,
                                .team = i % 2 == 0 ? "IGI" : "Consp"});
    }
    return poll;
}

// One poll through the engine, with the rules a busy server may carry; the
// polls come one after another as the live service makes them. Reports the
// 50th and 99th percentile of the time a poll takes.
void FiftyRulesFullServerPerPoll(benchmark::State& state) {
    const RuleSet rules = FiftyRules();
    const QuietRegister facts;
    RuleEngine engine({.rules = rules,
                       .serverName = "Serwer",
                       .hostPort = "127.0.0.1:26001",
                       .facts = facts,
                       .local = {}});
    const WallTime start = std::chrono::sys_days{std::chrono::year{2027} / 1 / 4} + 12h;
    // Polls made beforehand, so that only the engine is timed; enough that
    // players join and leave and readings fill their spans.
    constexpr int kPolls = 4096;
    std::vector<Poll> polls;
    polls.reserve(kPolls);
    for (int n = 0; n < kPolls; ++n) {
        polls.push_back(FullServerPoll(start, n));
    }
    std::vector<double> micros;
    int n = 0;
    std::size_t decisions = 0;
    for (auto _ : state) {
        if (n == kPolls) {
            // The next round of the same polls, later in time.
            for (Poll& poll : polls) {
                poll.at += kPolls * 10s;
            }
            n = 0;
        }
        const auto begin = std::chrono::steady_clock::now();
        auto out = engine.poll(polls[static_cast<std::size_t>(n++)]);
        const auto end = std::chrono::steady_clock::now();
        decisions += out.size();
        benchmark::DoNotOptimize(out);
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&micros](double share) {
        return micros[std::min(micros.size() - 1, static_cast<std::size_t>(share * micros.size()))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["paused"] = engine.poll(Unanswered(polls.back().at + 1h)).empty() ? 0 : 1;
    state.counters["decisions_per_poll"] =
        static_cast<double>(decisions) / static_cast<double>(micros.size());
}
BENCHMARK(FiftyRulesFullServerPerPoll)->Iterations(20000);

// A week of polls of a full server every 10 s, a new player every few
// seconds: the engine's memory stays what it was after the first day
// (players who left are forgotten, every list is bounded).
void FiftyRulesAWeekOfPolls(benchmark::State& state) {
    for (auto _ : state) {
        const RuleSet rules = FiftyRules();
        const QuietRegister facts;
        RuleEngine engine({.rules = rules,
                           .serverName = "Serwer",
                           .hostPort = "127.0.0.1:26001",
                           .facts = facts,
                           .local = {}});
        const WallTime start = std::chrono::sys_days{std::chrono::year{2027} / 1 / 4} + 12h;
        constexpr int kWeek = 7 * 24 * 360;
        constexpr int kDay = 24 * 360;
        double residentAfterADay = 0;
        std::size_t decisions = 0;
        for (int n = 0; n < kWeek; ++n) {
            decisions += engine.poll(FullServerPoll(start, n)).size();
            if (n == kDay) {
                residentAfterADay = ResidentKilobytes();
            }
        }
        const double residentAtEnd = ResidentKilobytes();
        state.counters["polls"] = kWeek;
        state.counters["decisions"] = static_cast<double>(decisions);
        state.counters["rss_day_kB"] = residentAfterADay;
        state.counters["rss_week_kB"] = residentAtEnd;
        state.counters["rss_growth_kB"] = residentAtEnd - residentAfterADay;
    }
}
BENCHMARK(FiftyRulesAWeekOfPolls)->Unit(benchmark::kSecond)->Iterations(1);

// The poll the rules read from a full server's reply.
void PollFromFullServerReply(benchmark::State& state) {
    StatusReplyBuilder builder;
    builder.set("maxplayers", "64").addPlayers(64);
    const Text reply = builder.build();
    const WallTime at{};
    for (auto _ : state) {
        Poll poll = PollFromReply(at, reply);
        benchmark::DoNotOptimize(poll);
    }
}
BENCHMARK(PollFromFullServerReply);

}  // namespace

BENCHMARK_MAIN();
