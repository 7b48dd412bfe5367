// What zorbalin-watch costs administering its servers: 200 servers polled
// every 10 s, 50 of them with the password (logged in, their duties run on
// the admin workers after each of their answered polls), every poll in the
// register and every answered reply in the poll journal, put together from
// the service's own classes as its main loop puts them together.
//
// The servers are stand-ins on 127.0.0.1 (StandinServer, one socket and
// thread each), run in a child process forked before anything else, so that
// the CPU and the memory measured are the service's alone. Their games move
// 10 s between two rounds: players score, leave and join.
//
// Time is compressed: a round starts as soon as the last one's polls and
// turns are over, on an injected clock that moves 10 s a round (the
// watcher's, the register's, the journal's and the duties' wall clock), so
// the CPU of a round is what a real interval costs. The consoles wait a short
// silence for the end of a reply, as loopback allows; waiting costs no CPU.
//
// ServiceRound/<administered>/<console time-out ms>: one round per iteration,
// CPU per round and per poll, and the share of one core at the real interval;
// with 0 administered servers beside 50, the administration's part is the
// difference. With the service's own time-out (700 ms), the round's real
// time is what the admin workers need for 50 turns.
// ServiceOverAHundredThousandPolls: 500 rounds; the resident memory sampled
// every 10,000 polls, and the register's and the journal's bytes per server
// and day, projected from the time the polls covered. Numbers are reported,
// never asserted.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ResidentMemory.h"
#include "base/IntegerText.h"
#include "journal/PollJournal.h"
#include "register/PlayerRegister.h"
#include "register/ThisProcess.h"
#include "standin/StandinServer.h"
#include "support/WorkingFolder.h"
#include "watch/Administration.h"
#include "watch/MemoryArenas.h"
#include "watch/PollPool.h"
#include "watch/ServiceRegister.h"
#include "watch/Watcher.h"

namespace {

using namespace std::chrono_literals;

constexpr int kServers = 200;
constexpr int kAdministered = 50;
constexpr std::chrono::seconds kInterval{10};
// How long the consoles wait for the next datagram of a reply: plenty on
// loopback, where the stand-ins answer within a millisecond. The service
// waits as long as its polls (700 ms by default): each command ends with that
// much silence, which costs time on the workers and no CPU.
constexpr std::chrono::milliseconds kLoopbackTimeout{30};

// Monday 2027-01-04, 00:00 UTC.
const reg::WallTime kStart{std::chrono::seconds(1'799'020'800)};

// --- The stand-ins, in the child process ----------------------------------

// What the parent asks of the child, a byte each.
constexpr char kStepGames = 's';
constexpr char kCountDatagrams = 'c';

// The administration datagrams the stand-ins received, by what they asked.
struct DatagramCounts {
    std::uint64_t logins = 0;
    std::uint64_t lookups = 0;   // "sv finger"
    std::uint64_t listings = 0;  // "sv listban"
    std::uint64_t others = 0;
};

bool ReadAll(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = read(fd, bytes, size);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = write(fd, bytes, size);
        if (put <= 0) {
            return false;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

Text PasswordOf(int server) {
    return "haslo-" + IntToText(server);
}

// The child: 200 stand-ins, their ports sent up, then the parent's asks
// answered until it closes its end.
[[noreturn]] void RunStandins(int asks, int answers) {
    std::vector<std::unique_ptr<standin::StandinServer>> servers;
    std::atomic<std::uint64_t> logins{0};
    std::atomic<std::uint64_t> lookups{0};
    std::atomic<std::uint64_t> listings{0};
    std::atomic<std::uint64_t> others{0};
    std::vector<std::uint16_t> ports;
    for (int i = 0; i < kServers; ++i) {
        auto server = std::make_unique<standin::StandinServer>(standin::StandinOptions{
            .password = PasswordOf(i), .seed = static_cast<std::uint32_t>(i + 1)});
        server->setRecordLimit(4);
        server->setOnReceived(
            [&, password = "/" + PasswordOf(i)](const standin::ReceivedDatagram& datagram) {
                const std::string& bytes = datagram.bytes.bytes();
                if (bytes.empty() || bytes[0] != '/') {
                    return;
                }
                if (datagram.bytes == password) {
                    ++logins;
                } else if (bytes.rfind("/sv finger", 0) == 0) {
                    ++lookups;
                } else if (bytes.rfind("/sv listban", 0) == 0) {
                    ++listings;
                } else {
                    ++others;
                }
            });
        server->withGame([](standin::GameState& game) {
            game.settings().maxPlayers = 32;
            // An hour played before the watching starts: the rosters have
            // filled up and moved.
            for (int step = 0; step < 360; ++step) {
                game.step(kInterval);
            }
        });
        server->start();
        ports.push_back(server->port());
        servers.push_back(std::move(server));
    }
    bool going = WriteAll(answers, ports.data(), ports.size() * sizeof(std::uint16_t));
    for (char ask = 0; going && ReadAll(asks, &ask, 1);) {
        if (ask == kStepGames) {
            for (const auto& server : servers) {
                server->step(1, kInterval);
            }
            going = WriteAll(answers, &ask, 1);
        } else if (ask == kCountDatagrams) {
            const DatagramCounts counts{logins.load(), lookups.load(), listings.load(),
                                        others.load()};
            going = WriteAll(answers, &counts, sizeof counts);
        }
    }
    servers.clear();
    _exit(0);
}

// The parent's side of the child: the stand-ins' ports, and the asks.
class Standins {
public:
    Standins() {
        int asks[2];
        int answers[2];
        if (pipe(asks) != 0 || pipe(answers) != 0) {
            std::abort();
        }
        m_child = fork();
        if (m_child == 0) {
            close(asks[1]);
            close(answers[0]);
            RunStandins(asks[0], answers[1]);
        }
        close(asks[0]);
        close(answers[1]);
        m_asks = asks[1];
        m_answers = answers[0];
        std::vector<std::uint16_t> ports(kServers);
        if (m_child < 0 ||
            !ReadAll(m_answers, ports.data(), ports.size() * sizeof(std::uint16_t))) {
            std::abort();
        }
        for (int i = 0; i < kServers; ++i) {
            m_servers.push_back({.host = "127.0.0.1",
                                 .port = ports[static_cast<std::size_t>(i)],
                                 .name = "Serwer " + IntToText(i)});
        }
    }
    ~Standins() {
        close(m_asks);
        close(m_answers);
        waitpid(m_child, nullptr, 0);
    }
    Standins(const Standins&) = delete;
    Standins& operator=(const Standins&) = delete;

    const std::vector<ServerAddress>& servers() const { return m_servers; }

    // Every game 10 s further on.
    void stepGames() {
        char done = 0;
        if (!WriteAll(m_asks, &kStepGames, 1) || !ReadAll(m_answers, &done, 1)) {
            std::abort();
        }
    }
    DatagramCounts counts() {
        DatagramCounts counts;
        if (!WriteAll(m_asks, &kCountDatagrams, 1) || !ReadAll(m_answers, &counts, sizeof counts)) {
            std::abort();
        }
        return counts;
    }

private:
    pid_t m_child = -1;
    int m_asks = -1;
    int m_answers = -1;
    std::vector<ServerAddress> m_servers;
};

// Made by main() before Google Benchmark starts any thread.
Standins* g_standins = nullptr;

// --- The service, on the injected clocks -----------------------------------

// The CPU time of this process, every thread, in seconds.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double FileBytes(const std::filesystem::path& file) {
    std::error_code failed;
    const auto size = std::filesystem::file_size(file, failed);
    return failed ? 0 : static_cast<double>(size);
}

double FolderBytes(const std::filesystem::path& folder) {
    double bytes = 0;
    std::error_code failed;
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, failed);
         !failed && entry != std::filesystem::recursive_directory_iterator();
         entry.increment(failed)) {
        if (entry->is_regular_file()) {
            bytes += static_cast<double>(entry->file_size());
        }
    }
    return bytes;
}

// zorbalin-watch's loop as WatchMain's Watch() builds it, with the clocks
// injected, the destinations left out (what they send is told per event,
// rare beside the polls), and a round run to its end: every poll taken and
// every administered server's turn finished.
class Service {
public:
    Service(const std::vector<ServerAddress>& servers, int administered,
            const std::filesystem::path& registerFile,
            std::chrono::milliseconds consoleTimeout = kLoopbackTimeout)
        : m_servers(servers),
          m_passwords(PasswordsOf(administered)),
          m_register(registerFile),
          m_journal(journal::JournalFolderFor(registerFile), journal::kDefaultJournalDays,
                    [this] { return std::chrono::steady_clock::time_point{} + sinceStart(); }),
          m_records(m_register, m_servers,
                    [this](std::size_t server, reg::WallTime at, const Text& reply) {
                        m_journal.record(
                            {.host = m_servers[server].host,
                             .port = static_cast<std::uint16_t>(m_servers[server].port)},
                            at, reply);
                    }),
          m_administration({.servers = m_servers,
                            .passwords = m_passwords,
                            .settings = {},
                            .leaseHolder = reg::LeaseHolderName(Text(kServiceWho)),
                            .interval = kInterval,
                            .registerFile = registerFile,
                            .timeout = consoleTimeout,
                            .wallNow = [this] { return wallNow(); },
                            .lines = [this](const ServerAddress&, const Text&) { ++m_lines; }}),
          m_pool(PollThreadsFor(m_servers.size(), m_options.timeout, kInterval),
                 [this](const ServerAddress& server, LookUpHold hold) {
                     QueryOptions held = m_options;
                     held.lookUpHold = std::move(hold);
                     return QueryServer(server, held);
                 }),
          m_watcher(
              m_servers, kInterval,
              {.events = {.joins = true, .full = true, .emptyMinutes = 5},
               .watchlist = {"Gracz-7"}},
              m_pool,
              [this](const ServerAddress&, const WatchedServer&, const WatchEvent&) { ++m_events; },
              m_now,
              [this](std::size_t server, const WatchedServer&, const QueryResult& result) {
                  polled(server, result);
              }) {
        m_register.setWho(Text(kServiceWho));
    }

    ~Service() {
        m_administration.stop(m_register);
        m_register.endSessions(wallNow());
    }

    // One interval: every server polled as it falls due, each answered
    // administered one's turn run, what the turns did taken back.
    void round() {
        const WatchClock::time_point end = m_now + kInterval;
        while (m_now < end) {
            m_now = m_watcher.step(m_now);
            m_wallSeconds.store(
                std::chrono::duration_cast<std::chrono::seconds>(m_now - WatchClock::time_point{})
                    .count());
        }
        // The polls under way are taken just before the next round's time,
        // which would start that round's first poll while its last turn
        // may still run.
        while (m_watcher.polling() > 0) {
            m_watcher.wait(std::chrono::steady_clock::now() + 100ms);
            m_watcher.step(m_now - WatchClock::duration(1));
        }
        while (m_turnsFinished < m_turnsStarted) {
            m_administration.waitFinished(std::chrono::steady_clock::now() + 100ms);
            for (const AdminPool::Finished& turn : m_administration.takeFinished()) {
                ++m_turnsFinished;
                m_reports += turn.reports.size();
            }
        }
        if (wallNow() >= m_retention) {
            m_register.applyRetention(wallNow());
            m_retention = wallNow() + 1h;
        }
        m_journal.prune(wallNow());
        while (m_register.takeNotice() || m_journal.takeNotice()) {
            ++m_notices;
        }
    }

    // The journal's frames written, the register closed: their files whole.
    void close() { m_journal.flush(); }

    std::uint64_t polls() const { return m_polls; }
    std::uint64_t answered() const { return m_answered; }
    std::uint64_t turns() const { return m_turnsFinished; }
    std::uint64_t events() const { return m_events; }
    std::uint64_t reports() const { return m_reports; }
    std::uint64_t notices() const { return m_notices; }
    std::uint64_t lines() const { return m_lines.load(); }
    std::size_t journalHeld() const { return m_journal.heldBytes(); }
    std::chrono::seconds sinceStart() const { return std::chrono::seconds(m_wallSeconds.load()); }

private:
    static std::vector<ServerPassword> PasswordsOf(int administered) {
        std::vector<ServerPassword> passwords;
        for (int i = 0; i < administered; ++i) {
            passwords.push_back(
                {.server = static_cast<std::size_t>(i), .password = Password(PasswordOf(i))});
        }
        return passwords;
    }

    reg::WallTime wallNow() const { return kStart + sinceStart(); }

    void polled(std::size_t server, const QueryResult& result) {
        ++m_polls;
        // One time for the register, the journal and the rules, as the
        // service has it.
        const reg::WallTime at = wallNow();
        m_records.polled(server, result, at);
        if (result.outcome.answered()) {
            ++m_answered;
            if (server < m_passwords.size()) {
                ++m_turnsStarted;
            }
        }
        m_administration.polled(server, result, at, m_register);
    }

    const std::vector<ServerAddress>& m_servers;
    const std::vector<ServerPassword> m_passwords;
    const QueryOptions m_options{};
    WatchClock::time_point m_now{};
    // Since kStart, read by the admin workers' duties too.
    std::atomic<std::int64_t> m_wallSeconds{0};
    reg::WallTime m_retention = kStart;
    std::atomic<std::uint64_t> m_lines{0};
    std::uint64_t m_polls = 0;
    std::uint64_t m_answered = 0;
    std::uint64_t m_turnsStarted = 0;
    std::uint64_t m_turnsFinished = 0;
    std::uint64_t m_events = 0;
    std::uint64_t m_reports = 0;
    std::uint64_t m_notices = 0;

    reg::PlayerRegister m_register;
    journal::PollJournal m_journal;
    PollRecords m_records;
    Administration m_administration;
    PollPool m_pool;
    Watcher m_watcher;
};

void CountDatagrams(benchmark::State& state, const DatagramCounts& before, std::uint64_t turns) {
    const DatagramCounts after = g_standins->counts();
    const double perTurn = turns == 0 ? 0 : 1.0 / static_cast<double>(turns);
    state.counters["logins"] = static_cast<double>(after.logins - before.logins);
    state.counters["lookups_per_turn"] =
        static_cast<double>(after.lookups - before.lookups) * perTurn;
    state.counters["listings_per_turn"] =
        static_cast<double>(after.listings - before.listings) * perTurn;
    state.counters["other_commands"] = static_cast<double>(after.others - before.others);
}

void ServiceRound(benchmark::State& state) {
    const auto administered = static_cast<int>(state.range(0));
    const std::chrono::milliseconds consoleTimeout{state.range(1)};
    WorkingFolder folder;
    Service service(g_standins->servers(), administered,
                    std::filesystem::current_path() / "register.sqlite", consoleTimeout);
    // The logins, the players' first sessions and the register's first
    // pages come outside the timing.
    for (int round = 0; round < 6; ++round) {
        g_standins->stepGames();
        service.round();
    }
    const DatagramCounts before = g_standins->counts();
    const std::uint64_t pollsBefore = service.polls();
    const std::uint64_t turnsBefore = service.turns();
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_standins->stepGames();
        state.ResumeTiming();
        const double start = ProcessCpuSeconds();
        service.round();
        cpu += ProcessCpuSeconds() - start;
    }
    const auto rounds = static_cast<double>(state.iterations());
    const auto polls = static_cast<double>(service.polls() - pollsBefore);
    state.counters["cpu_ms_per_round"] = cpu / rounds * 1e3;
    state.counters["cpu_us_per_poll"] = polls == 0 ? 0 : cpu / polls * 1e6;
    state.counters["core_pct_at_10s"] = cpu / rounds / static_cast<double>(kInterval.count()) * 100;
    state.counters["turns_per_round"] = static_cast<double>(service.turns() - turnsBefore) / rounds;
    CountDatagrams(state, before, service.turns() - turnsBefore);
    if (service.notices() != 0 || service.answered() != service.polls()) {
        state.SkipWithError("a server did not answer, or the register or journal failed");
    }
}
BENCHMARK(ServiceRound)
    ->Args({0, kLoopbackTimeout.count()})
    ->Args({kAdministered, kLoopbackTimeout.count()})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);
// With the service's own time-out, a round's real time is what the four
// workers need for 50 turns, to be held against the 10 s between polls.
BENCHMARK(ServiceRound)
    ->Args({kAdministered, QueryOptions{}.timeout.count()})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void ServiceOverAHundredThousandPolls(benchmark::State& state) {
    constexpr std::uint64_t kPolls = 100'000;
    constexpr std::uint64_t kSampleEvery = 10'000;
    for (auto _ : state) {
        WorkingFolder folder;
        const std::filesystem::path file = std::filesystem::current_path() / "register.sqlite";
        const DatagramCounts before = g_standins->counts();
        std::uint64_t turns = 0;
        double cpu = 0;
        double simulated = 0;
        {
            Service service(g_standins->servers(), kAdministered, file);
            const double start = ProcessCpuSeconds();
            for (std::uint64_t sample = kSampleEvery; service.polls() < kPolls;) {
                g_standins->stepGames();
                service.round();
                if (service.polls() >= sample) {
                    const std::string at = std::to_string(sample / 1000) + "k";
                    state.counters["rss_kB_" + at] = ResidentKilobytes();
                    if (sample == kSampleEvery) {
                        state.counters["sqlite_kB_" + at] =
                            static_cast<double>(sqlite3_memory_used()) / 1024;
                    }
                    sample += kSampleEvery;
                }
            }
            cpu = ProcessCpuSeconds() - start;
            turns = service.turns();
            simulated = static_cast<double>(service.sinceStart().count());
            state.counters["sqlite_kB"] = static_cast<double>(sqlite3_memory_used()) / 1024;
            state.counters["register_wal_kB"] = FileBytes(file.string() + "-wal") / 1024;
            state.counters["journal_held_kB"] = static_cast<double>(service.journalHeld()) / 1024;
            state.counters["events"] = static_cast<double>(service.events());
            state.counters["reports"] = static_cast<double>(service.reports());
            state.counters["duty_lines"] = static_cast<double>(service.lines());
            state.counters["turns"] = static_cast<double>(turns);
            if (service.notices() != 0) {
                state.SkipWithError("the register or the journal failed");
            }
            service.close();
        }
        CountDatagrams(state, before, turns);
        const double days = simulated / (24 * 3600.0);
        state.counters["simulated_h"] = simulated / 3600;
        // The simulated time is the real intervals the rounds stand for.
        state.counters["core_pct_at_10s"] = cpu / simulated * 100;
        // What an empty register takes, its tables and indexes: not a day's.
        double empty = 0;
        {
            const std::filesystem::path blank = std::filesystem::current_path() / "empty.sqlite";
            {
                reg::PlayerRegister opened(blank);
                opened.findPlayers("");
            }
            empty = FileBytes(blank);
        }
        state.counters["register_empty_kB"] = empty / 1024;
        state.counters["register_kB_per_server_day"] =
            (FileBytes(file) - empty) / kServers / days / 1024;
        state.counters["journal_kB_per_server_day"] =
            FolderBytes(journal::JournalFolderFor(file)) / kServers / days / 1024;
    }
}
BENCHMARK(ServiceOverAHundredThousandPolls)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // As zorbalin-watch starts; then the stand-ins are forked before Google
    // Benchmark or the service starts a thread.
    ShareFewMemoryArenas();
    Standins standins;
    g_standins = &standins;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
