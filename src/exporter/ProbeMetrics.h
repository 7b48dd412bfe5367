#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/Text.h"
#include "query/StatusQuery.h"

// The metrics of one probe, the answer to /probe: whether the server
// answered and how long it took (the blackbox exporter's probe_success and
// probe_duration_seconds, which dashboards and alert rules already know),
// why it failed, and what the server said under the igi2_ prefix.

// What went wrong, as the label value of igi2_probe_failure; nothing for an
// answered probe. The kinds are the command-line programs' exit statuses.
std::optional<std::string> FailureKind(int exitStatus);

// Every kind FailureKind gives, in the order the metric lists them.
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
