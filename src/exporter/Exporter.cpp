#include "exporter/Exporter.h"

#include "exporter/Exposition.h"
#include "exporter/ProbeMetrics.h"

namespace {

constexpr char kPlainText[] = "text/plain; charset=utf-8";

// One of the bounded probe places. It is shared: the probe holds it, and so
// does a name look-up the probe gave up on (NameLookup.h), whose thread may
// run on after the probe has answered; the place is free again when both
// have let go. So look-ups that never end fill the places and further probes
// get 503, instead of starting threads without end.
class ProbePlace {
public:
    explicit ProbePlace(std::shared_ptr<std::atomic<int>> inFlight)
        : m_inFlight(std::move(inFlight)) {}
    ~ProbePlace() { m_inFlight->fetch_sub(1); }
    ProbePlace(const ProbePlace&) = delete;
    ProbePlace& operator=(const ProbePlace&) = delete;

private:
    // Shared, as the place may outlive the exporter.
    const std::shared_ptr<std::atomic<int>> m_inFlight;
};

// A place when one of `bound` is free, nothing otherwise.
std::shared_ptr<const ProbePlace> TakeProbePlace(const std::shared_ptr<std::atomic<int>>& inFlight,
                                                 int bound) {
    if (inFlight->fetch_add(1) >= bound) {
        inFlight->fetch_sub(1);
        return nullptr;
    }
    return std::make_shared<const ProbePlace>(inFlight);
}

// The place of the probe running on this thread. The Prober's signature (the
// tests' and the benchmark's fakes take a server and a time-out) stays as it
// is; what the probe starts takes the place from here.
thread_local std::shared_ptr<const void> t_probePlace;

class RunningOnPlace {
public:
    explicit RunningOnPlace(std::shared_ptr<const void> place) { t_probePlace = std::move(place); }
    ~RunningOnPlace() { t_probePlace.reset(); }
    RunningOnPlace(const RunningOnPlace&) = delete;
    RunningOnPlace& operator=(const RunningOnPlace&) = delete;
};

}  // namespace

std::shared_ptr<const void> HeldProbePlace() {
    return t_probePlace;
}

QueryResult ProbeOverUdp(const ServerAddress& server, std::chrono::milliseconds timeout) {
    return QueryServer(
        server, QueryOptions{.timeout = timeout, .retries = 0, .lookUpHold = HeldProbePlace()});
}

Exporter::Exporter(ExporterSettings settings, Prober prober)
    : m_settings(std::move(settings)), m_prober(std::move(prober)) {
    for (const std::string& kind : FailureKinds()) {
        m_probes[kind] = 0;
    }
    m_probes["success"] = 0;
    for (const char* reason : {"bad_request", "not_allowed", "busy"}) {
        m_refusals[reason] = 0;
    }
}

ExporterAnswer Exporter::refuse(int httpStatus, const std::string& reason, const char* counted) {
    {
        const std::lock_guard lock(m_mutex);
        ++m_refusals[counted];
    }
    return {httpStatus, kPlainText, reason + "\n"};
}

void Exporter::count(const std::string& outcome, std::chrono::duration<double> duration) {
    const std::lock_guard lock(m_mutex);
    ++m_probes[outcome];
    for (std::size_t i = 0; i < kDurationBuckets.size(); ++i) {
        if (duration.count() <= kDurationBuckets[i]) {
            ++m_buckets[i];
        }
    }
    ++m_durationCount;
    m_durationSum += duration.count();
}

ExporterAnswer Exporter::probe(const std::optional<std::string>& target,
                               const std::string& scrapeTimeout) {
    std::string problem;
    const std::optional<ServerAddress> server =
        target ? ProbeTarget(*target, problem) : ProbeTarget({}, problem);
    if (!server) {
        return refuse(400, problem, "bad_request");
    }
    const std::optional<std::chrono::milliseconds> timeout =
        ProbeTimeout(scrapeTimeout, m_settings.timeouts);
    if (!timeout) {
        return refuse(400,
                      "bad X-Prometheus-Scrape-Timeout-Seconds header: '" + scrapeTimeout +
                          "' is not a positive number of seconds",
                      "bad_request");
    }
    if (!m_settings.targets.allows(*server)) {
        return refuse(403,
                      "target " + cp1250::ToUtf8(Describe(*server)) + " is not in the targets file",
                      "not_allowed");
    }
    std::shared_ptr<const ProbePlace> place =
        TakeProbePlace(m_inFlight, m_settings.maxConcurrentProbes);
    if (!place) {
        return refuse(503,
                      "too many probes at once (at most " +
                          std::to_string(m_settings.maxConcurrentProbes) + ")",
                      "busy");
    }
    const RunningOnPlace running(std::move(place));
    const auto start = std::chrono::steady_clock::now();
    const QueryResult result = m_prober(*server, *timeout);
    const std::chrono::duration<double> duration = std::chrono::steady_clock::now() - start;
    count(FailureKind(result.outcome).value_or("success"), duration);
    return {200, kExpositionContentType,
            ProbeExpositionText({.result = result,
                                 .duration = duration,
                                 .timeout = *timeout,
                                 .playerMetrics = m_settings.playerMetrics})};
}

ExporterAnswer Exporter::metrics() const {
    using Type = Exposition::Type;
    Exposition out;
    out.family("zorbalin_exporter_build_info", Type::Gauge,
               "The exporter's version; the value is always 1.");
    out.sample("zorbalin_exporter_build_info", {{"version", ZB_VERSION}}, 1);
    out.family("zorbalin_exporter_probes_in_flight", Type::Gauge, "Probes running now.");
    out.sample("zorbalin_exporter_probes_in_flight", std::max(0, m_inFlight->load()));
    out.family("zorbalin_exporter_max_concurrent_probes", Type::Gauge,
               "Probes that may run at once; more are answered 503.");
    out.sample("zorbalin_exporter_max_concurrent_probes", m_settings.maxConcurrentProbes);

    const std::lock_guard lock(m_mutex);
    out.family("zorbalin_exporter_probes_total", Type::Counter,
               "Probes run, by outcome: success or the kind of failure.");
    for (const auto& [outcome, n] : m_probes) {
        out.sample("zorbalin_exporter_probes_total", {{"outcome", outcome}},
                   static_cast<double>(n));
    }
    out.family("zorbalin_exporter_probe_requests_refused_total", Type::Counter,
               "Probe requests answered without a probe, by reason.");
    for (const auto& [reason, n] : m_refusals) {
        out.sample("zorbalin_exporter_probe_requests_refused_total", {{"reason", reason}},
                   static_cast<double>(n));
    }
    out.family("zorbalin_exporter_probe_duration_seconds", Type::Histogram,
               "How long the probes took.");
    for (std::size_t i = 0; i < kDurationBuckets.size(); ++i) {
        out.sample("zorbalin_exporter_probe_duration_seconds_bucket",
                   {{"le", FormatValue(kDurationBuckets[i])}}, static_cast<double>(m_buckets[i]));
    }
    out.sample("zorbalin_exporter_probe_duration_seconds_bucket", {{"le", "+Inf"}},
               static_cast<double>(m_durationCount));
    out.sample("zorbalin_exporter_probe_duration_seconds_sum", m_durationSum);
    out.sample("zorbalin_exporter_probe_duration_seconds_count",
               static_cast<double>(m_durationCount));
    return {200, kExpositionContentType, out.text()};
}
