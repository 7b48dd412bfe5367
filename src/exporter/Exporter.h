#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "exporter/ProbeRequest.h"
#include "exporter/RecentProbes.h"
#include "exporter/TargetList.h"
#include "exporter/TargetReload.h"
#include "query/StatusQuery.h"

struct ExporterSettings {
    ProbeTimeouts timeouts;
    // Probes running at once; a probe past the bound is answered 503.
    int maxConcurrentProbes = 100;
    // Series per player (kills, deaths, ping by player number; the nick on
    // igi2_player_info).
    bool playerMetrics = false;
    // The list read at start; the exporter's own copy is swapped by reloads,
    // which read its file() again.
    TargetList targets;
};

// One answer of the exporter, whatever carries it.
struct ExporterAnswer {
    int httpStatus = 200;
    std::string contentType;
    std::string body;
};

// One status exchange with a server, waiting at most the time-out.
using Prober = std::function<QueryResult(const ServerAddress&, std::chrono::milliseconds)>;

// The exchange of zorbalin-query: a channel of its own, one status query.
QueryResult ProbeOverUdp(const ServerAddress& server, std::chrono::milliseconds timeout);

// The probe place of the probe running on this thread, for what the probe
// starts that may outlive it (a name look-up's thread): the place stays taken
// until that lets it go. Nothing outside a probe.
std::shared_ptr<const void> HeldProbePlace();

// What the exporter answers, apart from HTTP: /probe, /metrics and the
// landing page. Thread-safe: every HTTP worker calls it at once.
class Exporter {
public:
    explicit Exporter(ExporterSettings settings, Prober prober = ProbeOverUdp);

    // GET /probe. `target` is the target parameter, nothing when the request
    // has none; `scrapeTimeout` the X-Prometheus-Scrape-Timeout-Seconds
    // header, empty when it has none.
    ExporterAnswer probe(const std::optional<std::string>& target,
                         const std::string& scrapeTimeout);

    // GET /probe with debug=true: the same probe, answered with a plain-text
    // account of it (ProbeDebug.h) in the place of the metrics. Refusals are
    // the same as probe()'s.
    ExporterAnswer debugProbe(const std::optional<std::string>& target,
                              const std::string& scrapeTimeout);

    // GET /metrics: the exporter's own metrics and the process's.
    ExporterAnswer metrics() const;

    // GET /: the version, the allowed targets and the last probes.
    ExporterAnswer landingPage() const;
    // SIGHUP and POST /-/reload: reads the targets file again.
    ReloadOutcome reloadTargets();
    // GET /sd: the targets for Prometheus' HTTP service discovery.
    ExporterAnswer serviceDiscovery() const;

    // The upper bounds of the probe duration histogram, in seconds.
    static constexpr std::array<double, 12> kDurationBuckets = {
        0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5};

private:
    ExporterAnswer run(const std::optional<std::string>& target, const std::string& scrapeTimeout,
                       bool debug);
    ExporterAnswer refuse(int httpStatus, const std::string& reason, const char* counted);
    void count(const std::optional<std::string>& failure, std::chrono::duration<double> duration);

    const ExporterSettings m_settings;
    const Prober m_prober;
    ReloadableTargets m_targets;
    // Shared with the probe places, which may outlive the exporter.
    const std::shared_ptr<std::atomic<int>> m_inFlight = std::make_shared<std::atomic<int>>(0);

    mutable std::mutex m_mutex;
    std::uint64_t m_probes = 0;
    std::map<std::string, std::uint64_t> m_failures;  // by reason
    std::map<std::string, std::uint64_t> m_refusals;  // by reason
    std::array<std::uint64_t, kDurationBuckets.size()> m_buckets{};
    std::uint64_t m_durationCount = 0;
    double m_durationSum = 0;
    RecentProbes m_recent;
};
