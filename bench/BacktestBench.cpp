// zorbalin-watch --backtest's cost: a week of one busy server, polled every
// 3 s (201,600 polls), replayed through the rules of a rules file.
//
// BacktestWeekOfABusyServer: the journal is written once, as the service
// writes it: 24 players whose pings wander (a few on a bad line, above the
// ping rule's bound), who come and go (a nick every half an hour or so, now
// and then one with a listed word), the time left running, a silence of a
// minute twice a day. Each iteration is one back-test as the command makes
// it: the rules file read, the register copied and opened, every record of
// the week read, decompressed, decoded and put through the engine, each
// decision line made. Reported: the polls, the decisions, and the time per
// poll. Numbers are reported, never asserted.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <variant>
#include <vector>

#include "base/IntegerText.h"
#include "journal/PollJournal.h"
#include "rules/RulesFile.h"
#include "support/ExampleRules.h"
#include "support/StatusReplyBuilder.h"
#include "support/WorkingFolder.h"
#include "watch/Backtest.h"
#include "watch/RulesFacts.h"
#include "watch/ServiceRegister.h"

namespace {

using namespace std::chrono_literals;

constexpr int kPlayers = 24;
constexpr std::chrono::seconds kPollEvery{3};
constexpr int kPollsAWeek = 7 * 24 * 3600 / 3;

// Monday 2027-01-04, 00:00 UTC.
const rules::WallTime kStart{std::chrono::seconds(1'799'020'800)};

class BusyServer {
public:
    explicit BusyServer(unsigned seed) : m_random(seed) {
        for (int slot = 0; slot < kPlayers; ++slot) {
            m_slots.push_back(newPlayer());
        }
    }

    // Empty for a poll that went unanswered.
    Text next(int poll) {
        const int seconds = poll * static_cast<int>(kPollEvery.count());
        if (seconds % (12 * 3600) < 60) {
            return {};
        }
        for (Slot& slot : m_slots) {
            // 1 in 600 polls: half an hour on the server on average.
            if (m_random() % 600 == 0) {
                slot = newPlayer();
            }
            slot.player.ping =
                IntToText((slot.badLine ? 300 : 40) + static_cast<int>(m_random() % 60));
        }
        StatusReplyBuilder reply;
        const int left = 20 * 60 - seconds % (20 * 60);
        reply.set("hostname", "Polski Serwer IGI2 24/7")
            .set("maxplayers", "32")
            .set("timeleft", IntToText(left / 60) + ":" + TwoDigits(left % 60))
            .set("mapname", kMaps[static_cast<std::size_t>(seconds / (20 * 60)) % kMaps.size()]);
        for (const Slot& slot : m_slots) {
            reply.addPlayer(slot.player);
        }
        return reply.build();
    }

private:
    struct Slot {
        StatusReplyBuilder::Player player;
        bool badLine = false;
    };

    static inline const std::vector<Text> kMaps = {"Timberland", "Sandstorm", "Chinese Temple",
                                                   "Forest Outpost", "Missile Base"};

    static Text TwoDigits(int value) { return (value < 10 ? "0" : "") + IntToText(value); }

    // 1 in 40 a nick with a listed word; 1 in 10 on a bad line.
    Slot newPlayer() {
        const auto number = static_cast<std::int64_t>(m_random() % 3000);
        const Text nick = (m_random() % 40 == 0 ? "[hack]Gracz" : "Gracz") + IntToText(number);
        return {.player = {.nick = nick,
                           .kills = "0",
                           .deaths = "0",
                           .ping = "50",
                           .team = IntToText(number % 2)},
                .badLine = m_random() % 10 == 0};
    }

    std::mt19937 m_random;
    std::vector<Slot> m_slots;
};

rules::CivilTime UtcCivil(rules::WallTime at) {
    const auto day = std::chrono::floor<std::chrono::days>(at);
    const std::chrono::year_month_day date{day};
    const auto seconds = std::chrono::floor<std::chrono::seconds>(at - day).count();
    return {.year = static_cast<int>(date.year()),
            .month = static_cast<int>(static_cast<unsigned>(date.month())),
            .day = static_cast<int>(static_cast<unsigned>(date.day())),
            .minutes = static_cast<int>(seconds / 60),
            .seconds = static_cast<int>(seconds % 60)};
}

void BacktestWeekOfABusyServer(benchmark::State& state) {
    WorkingFolder working;
    const std::filesystem::path registerFile =
        std::filesystem::path(working.path()) / "register.sqlite";
    const std::vector<ServerAddress> servers = {
        {.host = "192.0.2.10", .port = 26001, .name = "Polski Serwer"}};
    {
        reg::PlayerRegister(registerFile)
            .addBan(RegisterServerOf(servers[0]), {.at = kStart - 1h,
                                                   .address = "10.0.0.5",
                                                   .nick = "Stary",
                                                   .limit = reg::BanLimit::Month});
        journal::PollJournal journal(journal::JournalFolderFor(registerFile), 7);
        BusyServer server(2027);
        for (int poll = 0; poll < kPollsAWeek; ++poll) {
            journal.record(JournalServerOf(servers[0]), kStart + poll * kPollEvery,
                           server.next(poll));
        }
    }
    WorkingFolder::write((std::filesystem::path(working.path()) / "rules.toml").string(),
                         kExampleRules);
    std::size_t polls = 0;
    std::size_t decisions = 0;
    for (auto _ : state) {
        const rules::RulesOutcome read =
            rules::ReadRulesFile(std::filesystem::path(working.path()) / "rules.toml");
        if (!std::holds_alternative<rules::RuleSet>(read)) {
            state.SkipWithError("the rules file was not read");
            return;
        }
        RegisterSnapshot snapshot(registerFile);
        const RegisterFacts facts(snapshot.playerRegister(), RegisterServerOf(servers[0]),
                                  {RegisterServerOf(servers[0])});
        std::size_t lines = 0;
        const std::vector<BacktestedServer> done = RunBacktest(
            {.servers = servers,
             .chosen = {0},
             .rules = std::get<rules::RuleSet>(read),
             .journalFolder = journal::JournalFolderFor(registerFile),
             .from = kStart,
             .until = kStart + 7 * 24h,
             .facts = [&](std::size_t) -> const rules::RegisterFacts& { return facts; },
             .local = UtcCivil},
            [&](const std::string& line) { benchmark::DoNotOptimize(lines += line.size()); });
        polls = done[0].count.answered + done[0].count.unanswered;
        decisions = done[0].decisions;
    }
    if (polls != kPollsAWeek) {
        state.SkipWithError("the replay did not read every poll");
    }
    state.counters["polls"] = static_cast<double>(polls);
    state.counters["decisions"] = static_cast<double>(decisions);
    state.counters["polls_per_s"] = benchmark::Counter(
        static_cast<double>(polls), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BacktestWeekOfABusyServer)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
