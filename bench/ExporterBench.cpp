// What zorbalin-exporter costs: probes per second against a stand-in on
// 127.0.0.1, over HTTP and as the bare status exchange (their difference is
// what the exporter adds to a probe), the exporter's memory while 100
// scrapes run at once, and after 1,000 requests that are slow or too big.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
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

// A stand-in on 127.0.0.1 and the exporter serving HTTP beside it, in this
// process; `path` probes the stand-in.
class ServedExporter {
public:
    ServedExporter()
        : m_exporter(
              {.timeouts = {}, .maxConcurrentProbes = 100, .playerMetrics = false, .targets = {}}),
          m_http(m_exporter, 100) {
        server.setRecordLimit(16);
        server.start();
        port = m_http.bind({.host = "127.0.0.1", .port = 0});
        m_serving = std::thread([this] { m_http.serve(); });
        while (!m_http.running()) {
            std::this_thread::sleep_for(1ms);
        }
        path = "/probe?target=127.0.0.1:" + std::to_string(server.port());
    }
    ~ServedExporter() {
        m_http.stop();
        m_serving.join();
    }
    ServedExporter(const ServedExporter&) = delete;
    ServedExporter& operator=(const ServedExporter&) = delete;

    standin::StandinServer server;
    int port = 0;
    std::string path;

private:
    Exporter m_exporter;
    HttpServer m_http;
    std::thread m_serving;
};

// The same exchange as Prometheus makes it: GET /probe over a new HTTP
// connection, the exposition text back.
void ProbeOverHttp(benchmark::State& state) {
    ServedExporter served;
    for (auto _ : state) {
        httplib::Client client("127.0.0.1", served.port);
        httplib::Result response = client.Get(served.path);
        if (!response || response->status != 200) {
            state.SkipWithError("a probe failed");
            break;
        }
        benchmark::DoNotOptimize(response->body);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ProbeOverHttp)->UseRealTime();

// What HTTP adds to one probe, in ms (goal: under 0.3): the bare exchange
// and the probe over HTTP in turns, so that both see the same machine.
void AddedByHttp(benchmark::State& state) {
    ServedExporter served;
    using Clock = std::chrono::steady_clock;
    Clock::duration bare{};
    Clock::duration overHttp{};
    for (auto _ : state) {
        auto start = Clock::now();
        QueryResult result = ProbeOverUdp(Loopback(served.server), 700ms);
        benchmark::DoNotOptimize(result);
        bare += Clock::now() - start;
        start = Clock::now();
        httplib::Client client("127.0.0.1", served.port);
        httplib::Result response = client.Get(served.path);
        overHttp += Clock::now() - start;
        if (!response || response->status != 200) {
            state.SkipWithError("a probe failed");
            break;
        }
    }
    const auto ms = [&state](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() /
               static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    };
    state.counters["bare_ms"] = ms(bare);
    state.counters["http_ms"] = ms(overHttp);
    state.counters["added_ms"] = ms(overHttp) - ms(bare);
}
BENCHMARK(AddedByHttp)->UseRealTime();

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

// A TCP connection to the exporter that sends raw bytes; -1 when it failed.
int Connected(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Sends `request` and reads until the exporter closes the connection.
void SendAndDrain(int port, const std::string& request) {
    const int s = Connected(port);
    if (s < 0) {
        return;
    }
    (void)::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    while (::recv(s, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(s);
}

// 1,000 requests the exporter must not keep: 200 clients (twice the probe
// bound) that send half a request and stay, and 800 requests that are too
// big (a body, a long header line, many header lines, a long query), 50 at
// a time, sent while the slow ones are held. The exporter's memory after
// them and at its peak (goal: under 25 MiB).
void ThousandSlowOrOversizedRequests(benchmark::State& state) {
    const ExporterProcess exporter;
    if (exporter.port() == 0) {
        state.SkipWithError("the exporter did not start");
        return;
    }
    const double idle = exporter.kilobytes("VmRSS");
    std::string manyLines;
    for (int i = 0; i < 500; ++i) {
        manyLines += "X-Line-" + std::to_string(i) + ": " + std::string(100, 'l') + "\r\n";
    }
    const std::vector<std::string> oversized = {
        "POST /probe?target=127.0.0.1:26001 HTTP/1.1\r\nHost: h\r\nContent-Length: "
        "1048576\r\n\r\n" +
            std::string(65536, 'b'),
        "GET /metrics HTTP/1.1\r\nHost: h\r\nX-Long: " + std::string(8000, 'h') + "\r\n\r\n",
        "GET /metrics HTTP/1.1\r\nHost: h\r\n" + manyLines + "\r\n",
        "GET /probe?target=127.0.0.1:26001&" + std::string(8000, 'q') +
            " HTTP/1.1\r\nHost: h\r\n\r\n",
    };
    for (auto _ : state) {
        std::vector<int> slow;
        for (int i = 0; i < 200; ++i) {
            const int s = Connected(exporter.port());
            if (s >= 0) {
                const std::string half = "GET /metrics HTTP/1.1\r\nHost: ";
                (void)::send(s, half.data(), half.size(), MSG_NOSIGNAL);
                slow.push_back(s);
            }
        }
        for (int batch = 0; batch < 16; ++batch) {
            std::vector<std::future<void>> sent;
            for (int i = 0; i < 50; ++i) {
                sent.push_back(std::async(std::launch::async, [&, i] {
                    SendAndDrain(exporter.port(), oversized[static_cast<std::size_t>(i) % 4]);
                }));
            }
            for (auto& one : sent) {
                one.get();
            }
        }
        for (const int s : slow) {
            ::close(s);
        }
    }
    // The workers of the closed slow connections end; then the memory
    // left is what stays.
    std::this_thread::sleep_for(1s);
    state.counters["idle_rss_kB"] = idle;
    state.counters["after_rss_kB"] = exporter.kilobytes("VmRSS");
    state.counters["peak_rss_kB"] = exporter.kilobytes("VmHWM");
}
BENCHMARK(ThousandSlowOrOversizedRequests)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
