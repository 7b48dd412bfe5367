#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "query/ServerAddress.h"

// How long a probe may wait, from Prometheus' scrape time-out.
struct ProbeTimeouts {
    // The longest any probe waits, whatever the scrape allows.
    std::chrono::milliseconds longest{5000};
    // Taken off the scrape time-out, so that the answer, failed or not,
    // reaches Prometheus before it gives up on the scrape.
    std::chrono::milliseconds offset{500};
};

// The probe's time-out for the X-Prometheus-Scrape-Timeout-Seconds header
// (a number of seconds; empty when the request has none): the scrape's
// time-out less the offset, at most the longest. A scrape time-out not longer
// than the offset gives half of itself. Nothing for a header that is no
// positive number of seconds.
std::optional<std::chrono::milliseconds> ProbeTimeout(const std::string& scrapeTimeoutHeader,
                                                      const ProbeTimeouts& timeouts);

// The target parameter (UTF-8, HOST or HOST:PORT) as a server address in
// Windows-1250; nothing with the reason in `problem` when it names none.
std::optional<ServerAddress> ProbeTarget(const std::string& target, std::string& problem);
