#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/Text.h"
#include "query/StatusQuery.h"

// The metrics of one probe, the answer to /probe: whether the server
// answered and how long it took (the blackbox exporter's probe_success and
// probe_duration_seconds, which dashboards and alert rules already know),
// why it failed, and what the server said under the igi2_ prefix.

// Each failure of the exchange as the label value (the kind) of
// igi2_probe_failure and of zorbalin_exporter_probes_total's outcome.
struct FailureLabel {
    QueryFailure failure;
    const char* kind;
};

inline constexpr FailureLabel kFailureLabels[] = {
    {QueryFailure::NoAnswer, "no_answer"},
    {QueryFailure::PortUnreachable, "port_unreachable"},
    {QueryFailure::BadReply, "bad_reply"},
    {QueryFailure::BadAddress, "bad_address"},
    // Never for the status query, which is short; kept apart from the
    // addresses all the same.
    {QueryFailure::TooLong, "network_error"},
    {QueryFailure::Network, "network_error"},
};
static_assert(HasOneRowPerFailure(kFailureLabels));

// What went wrong, as its kind; nothing for an answered probe.
std::optional<std::string> FailureKind(const QueryOutcome& outcome);

// Every kind of the table once, in its order: the order the metric lists them.
const std::vector<std::string>& FailureKinds();

// "MM:SS", "H:MM:SS" or a plain number of seconds, as servers send the time
// left on the map; nothing for any other text.
std::optional<std::int64_t> SecondsOfClock(const Text& clock);

struct ProbeReport {
    const QueryResult& result;
    std::chrono::duration<double> duration;
    std::chrono::duration<double> timeout;
    // Kills, deaths and ping per player: a series per nick.
    bool playerMetrics = false;
};

// The exposition text of one probe.
std::string ProbeExpositionText(const ProbeReport& report);
