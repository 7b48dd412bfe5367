// What zorbalin-exporter costs: probes per second against a stand-in on
// 127.0.0.1, over HTTP and as the bare status exchange (their difference is
// what the exporter adds to a probe), and the exporter's memory while 100
// scrapes run at once.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "exporter/Exporter.h"
#include "exporter/HttpServer.h"
#include "standin/StandinServer.h"

namespace {

using namespace std::chrono_literals;

ServerAddress Loopback(const standin::StandinServer& server) {
    return {.host = "127.0.0.1", .port = server.port(), .name = {}};
}

// The status exchange alone, as zorbalin-query makes it: a channel of its
// own, the query, the reply decoded.
void BareExchange(benchmark::State& state) {
    standin::StandinServer server;
    server.setRecordLimit(16);
    server.start();
    for (auto _ : state) {
        QueryResult result = ProbeOverUdp(Loopback(server), 700ms);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareExchange)->UseRealTime();

// The same exchange as Prometheus makes it: GET /probe over a new HTTP
// connection, the exposition text back.
void ProbeOverHttp(benchmark::State& state) {
    standin::StandinServer server;
    server.setRecordLimit(16);
    server.start();
    Exporter exporter(
        {.timeouts = {}, .maxConcurrentProbes = 100, .playerMetrics = false, .targets = {}});
    HttpServer http(exporter, 100);
    const int port = http.bind({.host = "127.0.0.1", .port = 0});
    std::thread serving([&] { http.serve(); });
    while (!http.running()) {
        std::this_thread::sleep_for(1ms);
    }
    const std::string path = "/probe?target=127.0.0.1:" + std::to_string(server.port());
    for (auto _ : state) {
        httplib::Client client("127.0.0.1", port);
        httplib::Result response = client.Get(path);
        if (!response || response->status != 200) {
            state.SkipWithError("a probe failed");
            break;
        }
        benchmark::DoNotOptimize(response->body);
    }
    state.SetItemsProcessed(state.iterations());
    http.stop();
    serving.join();
}
BENCHMARK(ProbeOverHttp)->UseRealTime();

// The built exporter as its own process, so that its memory is its own.
class ExporterProcess {
public:
    ExporterProcess() {
        m_log = "/tmp/zorbalin-bench-exporter-" + std::to_string(getpid()) + ".log";
        m_pid = fork();
        if (m_pid == 0) {
            const int fd = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDERR_FILENO);
            execl(ZB_EXPORTER_EXECUTABLE, "zorbalin-exporter", "--web.listen-address=127.0.0.1:0",
                  "--probe.max-concurrent=100", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 1000 && m_port == 0; ++i) {
            std::this_thread::sleep_for(10ms);
            std::ifstream log(m_log);
            std::string line;
            if (std::getline(log, line)) {
                const std::size_t colon = line.rfind(':');
                m_port = std::atoi(line.c_str() + colon + 1);
            }
        }
    }
    ~ExporterProcess() {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        std::remove(m_log.c_str());
    }
    ExporterProcess(const ExporterProcess&) = delete;
    ExporterProcess& operator=(const ExporterProcess&) = delete;

    int port() const { return m_port; }

    // A line of /proc/PID/status in kB: VmRSS now, VmHWM the peak.
    double kilobytes(const std::string& field) const {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind(field + ":", 0) == 0) {
                return std::atof(line.c_str() + field.size() + 1);
            }
        }
        return 0;
    }

private:
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_log;
};

// 100 scrapes at once of a silent server, so that all of them wait in the
// exporter together for their time-out (0.3 s, from the scrape header).
void HundredScrapesAtOnce(benchmark::State& state) {
    standin::StandinServer silent;
    silent.setRecordLimit(16);
    silent.start();
    silent.setSilent(true);
    const ExporterProcess exporter;
    if (exporter.port() == 0) {
        state.SkipWithError("the exporter did not start");
        return;
    }
    const double idle = exporter.kilobytes("VmRSS");
    const std::string path = "/probe?target=127.0.0.1:" + std::to_string(silent.port());
    int refused = 0;
    for (auto _ : state) {
        std::vector<std::future<int>> scrapes;
        for (int i = 0; i < 100; ++i) {
            scrapes.push_back(std::async(std::launch::async, [&] {
                httplib::Client client("127.0.0.1", exporter.port());
                const httplib::Result response =
                    client.Get(path, {{"X-Prometheus-Scrape-Timeout-Seconds", "0.8"}});
                return response ? response->status : 0;
            }));
        }
        for (auto& scrape : scrapes) {
            refused += scrape.get() != 200;
        }
    }
    state.counters["idle_rss_kB"] = idle;
    state.counters["peak_rss_kB"] = exporter.kilobytes("VmHWM");
    state.counters["refused"] = refused;
}
BENCHMARK(HundredScrapesAtOnce)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
