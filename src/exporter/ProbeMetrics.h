#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/Text.h"
#include "query/StatusQuery.h"

// The metrics of one probe, the answer to /probe: whether the server
// answered, how long it took and how long its name took to look up (the
// blackbox exporter's probe_success, probe_duration_seconds,
// probe_dns_lookup_time_seconds and probe_ip_protocol, which dashboards and
// alert rules already know), why it failed, and what the server said under
// the igi2_ prefix.

// Each failure of the exchange as the label value (the reason) of
// igi2_probe_failure and of zorbalin_exporter_probe_failures_total.
struct FailureLabel {
    QueryFailure failure;
    const char* reason;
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

// What went wrong, as its reason; nothing for an answered probe.
std::optional<std::string> FailureReason(const QueryOutcome& outcome);

// Every reason of the table once, in its order: the order the metrics list
// them.
const std::vector<std::string>& FailureReasons();

// "MM:SS", "H:MM:SS" or a plain number of seconds, as servers send the time
// left on the map; nothing for any other text.
std::optional<std::int64_t> SecondsOfClock(const Text& clock);

// The most characters of a label value that the server controls (its name,
// the map, a nick): a server may send any length, and every label value is
// kept with each sample Prometheus stores.
inline constexpr std::size_t kLongestServerLabel = 128;

// A text of the server as a label value: UTF-8, at most kLongestServerLabel
// characters.
std::string ServerLabel(const Text& text);

struct ProbeReport {
    const QueryResult& result;
    std::chrono::duration<double> duration;
    std::chrono::duration<double> timeout;
    // Kills, deaths and ping per player number, and each player's nick and
    // team on igi2_player_info.
    bool playerMetrics = false;
};

// The exposition text of one probe.
std::string ProbeExpositionText(const ProbeReport& report);
