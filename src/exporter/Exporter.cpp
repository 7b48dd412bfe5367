/*
 * Turns a probe request into an answer and keeps the figures that metrics() reports about it.
 * probe() and debugProbe() both go through run(), which checks the request, takes one of the
 * bounded places, calls the prober and renders its result; a request that fails a check leaves
 * through refuse() instead. count() and refuse() write the counters under m_mutex, and metrics()
 * reads them under it. The number of places taken is a separate atomic, shared with the places
 * themselves.
 */
#include "exporter/Exporter.h"

#include "base/Version.h"
#include "exporter/Exposition.h"
#include "exporter/LandingPage.h"
#include "exporter/ProbeDebug.h"
#include "exporter/ProbeMetrics.h"
#include "exporter/ProcessMetrics.h"
#include "exporter/ServiceDiscovery.h"
#include "logfmt/Log.h"

namespace {

constexpr char kPlainText[] = "text/plain; charset=utf-8";

// One of the bounded probe places. It is shared: the probe holds it, and so
// does a name look-up the probe gave up on (NameLookup.h), whose thread may
// run on after the probe has answered; the place is free again when both
// have let go. So look-ups that never end fill the places and further probes
// get 503, instead of starting threads without end.
class ProbePlace {
public:
    // Adds nothing to the counter: TakeProbePlace has already done so, and this object takes over
    // the duty to subtract it again.
    explicit ProbePlace(std::shared_ptr<std::atomic<int>> inFlight)
        : m_inFlight(std::move(inFlight)) {}
    ~ProbePlace() { m_inFlight->fetch_sub(1); }
    // A copy would subtract the same place a second time; sharing goes through the shared_ptr
    // instead.
    ProbePlace(const ProbePlace&) = delete;
    ProbePlace& operator=(const ProbePlace&) = delete;

private:
    // Shared, as the place may outlive the exporter.
    const std::shared_ptr<std::atomic<int>> m_inFlight;
};

// A place when one of `bound` is free, nothing otherwise.
std::shared_ptr<const ProbePlace> TakeProbePlace(const std::shared_ptr<std::atomic<int>>& inFlight,
                                                 int bound) {
    // fetch_add returns the count before the addition: with a bound of 100, a caller that gets 99
    // has the last place, and one that gets 100 takes its addition back. Adding first and checking
    // after keeps two threads from both taking the last place.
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

// Sets t_probePlace for the length of a scope. The destructor clears it also when the prober
// throws; otherwise the thread would keep the place taken after its request had ended.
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
    // HeldProbePlace() has to be called here, on the probe's own thread: t_probePlace is
    // thread-local, so a thread started for the look-up would find its own one empty.
    return QueryServer(
        server, QueryOptions{.timeout = timeout, .retries = 0, .lookUpHold = HeldProbePlace()});
}

// m_targets is built from m_settings, not from the parameter, which has been moved from by then.
// This relies on m_settings being declared before m_targets in the class.
Exporter::Exporter(ExporterSettings settings, Prober prober)
    : m_settings(std::move(settings)),
      m_prober(std::move(prober)),
      m_targets(m_settings.targets, m_settings.targets.file()) {
    // Each reason starts at 0, so its series is there before the first failure and a rise from 0
    // to 1 can be seen. metrics() also relies on it: its at() would throw for a reason without an
    // entry.
    for (const std::string& reason : FailureReasons()) {
        m_failures[reason] = 0;
    }
    for (const char* reason : {"bad_request", "not_allowed", "busy"}) {
        m_refusals[reason] = 0;
    }
}

ExporterAnswer Exporter::refuse(int httpStatus, const std::string& reason, const char* counted) {
    {
        // Held for the increment only, so that writing the log line does not keep other workers
        // waiting.
        const std::lock_guard lock(m_mutex);
        ++m_refusals[counted];
    }
    // Something asks for what the exporter will not do: a scrape
    // configuration that names a server outside the list, or too many
    // scrapes at once. Counted too, for the alert.
    Log(LogLevel::Warn, "probe refused", {{"reason", counted}, {"problem", reason}});
    return {httpStatus, kPlainText, reason + "\n"};
}

void Exporter::count(const std::optional<std::string>& failure,
                     std::chrono::duration<double> duration) {
    const std::lock_guard lock(m_mutex);
    ++m_probes;
    if (failure) {
        ++m_failures[*failure];
    }
    // The buckets are cumulative, as Prometheus wants them: a probe of 0.03 s raises the one for
    // 0.05 and the six above it. One of 7 s raises none and shows only in m_durationCount, which
    // metrics() gives as +Inf.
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
    return run(target, scrapeTimeout, false);
}

ExporterAnswer Exporter::debugProbe(const std::optional<std::string>& target,
                                    const std::string& scrapeTimeout) {
    return run(target, scrapeTimeout, true);
}

// The order of the checks matters: the target and the time-out are parsed first, then the target
// is held against the list, and a place is taken last. So a request that is malformed or not
// allowed never uses up a place, and the prober is called only for a target that passed.
ExporterAnswer Exporter::run(const std::optional<std::string>& target,
                             const std::string& scrapeTimeout, bool debug) {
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
    if (!m_targets.current()->allows(*server)) {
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
    // Keeps the place until run() returns, rendering included. A look-up that still holds a copy
    // keeps it taken beyond that.
    const RunningOnPlace running(std::move(place));
    // The steady clock, so that setting the system time during a probe does not distort its
    // duration. The system clock further down only dates the entry in m_recent.
    const auto start = std::chrono::steady_clock::now();
    const QueryResult result = m_prober(*server, *timeout);
    const std::chrono::duration<double> duration = std::chrono::steady_clock::now() - start;
    const std::optional<std::string> failure = FailureReason(result.outcome);
    count(failure, duration);
    // The level is asked first, so that the texts are not converted when the line would not be
    // written.
    if (failure && Logs(LogLevel::Debug)) {
        Log(LogLevel::Debug, "probe failed",
            {{"target", cp1250::ToUtf8(Describe(*server))},
             {"reason", *failure},
             {"problem", cp1250::ToUtf8(result.outcome.problem)}});
    }
    m_recent.add({.target = cp1250::ToUtf8(Describe(*server)),
                  .time = std::chrono::system_clock::now(),
                  .outcome = failure.value_or("success"),
                  .duration = duration});
    const ProbeReport report{.result = result,
                             .duration = duration,
                             .timeout = *timeout,
                             .playerMetrics = m_settings.playerMetrics};
    // A probe that failed is answered 200 as well, with the failure told in the body; other
    // statuses are for requests refused before a probe.
    if (debug) {
        return {200, kPlainText,
                ProbeDebugText({.server = *server,
                                .scrapeTimeoutHeader = scrapeTimeout,
                                .timeouts = m_settings.timeouts,
                                .probe = report})};
    }
    return {200, kExpositionContentType, ProbeExpositionText(report)};
}

ExporterAnswer Exporter::metrics() const {
    using Type = Exposition::Type;
    // Read before the lock below is taken, so that probes waiting to be counted are not held up by
    // it.
    const ProcessFigures process = ReadProcessFigures();
    Exposition out;
    out.family("zorbalin_exporter_build_info", Type::Gauge,
               "The exporter's version; the value is always 1.");
    out.sample("zorbalin_exporter_build_info", {{"version", kVersion}}, 1);
    out.family("zorbalin_exporter_probes_in_flight", Type::Gauge, "Probes running now.");
    // Counts places taken, so a look-up that outlives its probe is still in it.
    out.sample("zorbalin_exporter_probes_in_flight", std::max(0, m_inFlight->load()));
    out.family("zorbalin_exporter_max_concurrent_probes", Type::Gauge,
               "Probes that may run at once; more are answered 503.");
    out.sample("zorbalin_exporter_max_concurrent_probes", m_settings.maxConcurrentProbes);
    m_targets.writeMetrics(out);

    // Held to the end of the method, so that the totals, the buckets and the sum all belong to the
    // same moment.
    const std::lock_guard lock(m_mutex);
    out.family("zorbalin_exporter_probes_total", Type::Counter, "Probes run, answered or failed.");
    out.sample("zorbalin_exporter_probes_total", static_cast<double>(m_probes));
    out.family("zorbalin_exporter_probe_failures_total", Type::Counter,
               "Probes that failed, by reason.");
    for (const std::string& reason : FailureReasons()) {
        out.sample("zorbalin_exporter_probe_failures_total", {{"reason", reason}},
                   static_cast<double>(m_failures.at(reason)));
    }
    out.family("zorbalin_exporter_probe_requests_refused_total", Type::Counter,
               "Probe requests answered without a probe, by reason.");
    for (const auto& [reason, n] : m_refusals) {
        out.sample("zorbalin_exporter_probe_requests_refused_total", {{"reason", reason}},
                   static_cast<double>(n));
    }
    out.family("zorbalin_exporter_probe_duration_seconds", Type::Histogram,
               "How long the probes took.");
    // Written as they are stored, since count() has already made them cumulative.
    for (std::size_t i = 0; i < kDurationBuckets.size(); ++i) {
        out.sample("zorbalin_exporter_probe_duration_seconds_bucket",
                   {{"le", FormatValue(kDurationBuckets[i])}}, static_cast<double>(m_buckets[i]));
    }
    // The format asks for a +Inf bucket equal to the count; m_durationCount serves for both.
    out.sample("zorbalin_exporter_probe_duration_seconds_bucket", {{"le", "+Inf"}},
               static_cast<double>(m_durationCount));
    out.sample("zorbalin_exporter_probe_duration_seconds_sum", m_durationSum);
    out.sample("zorbalin_exporter_probe_duration_seconds_count",
               static_cast<double>(m_durationCount));
    WriteProcessMetrics(process, out);
    return {200, kExpositionContentType, out.text()};
}

ExporterAnswer Exporter::landingPage() const {
    return {200, "text/html; charset=utf-8",
            LandingPageHtml({.version = kVersion,
                             .targets = *m_targets.current(),
                             .recent = m_recent.newestFirst()})};
}

ReloadOutcome Exporter::reloadTargets() {
    return m_targets.reload();
}

ExporterAnswer Exporter::serviceDiscovery() const {
    return {200, kServiceDiscoveryContentType, ServiceDiscoveryJson(*m_targets.current())};
}
