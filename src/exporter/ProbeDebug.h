#pragma once

#include <string>

#include "base/Text.h"
#include "exporter/ProbeMetrics.h"
#include "exporter/ProbeRequest.h"
#include "query/ServerAddress.h"

// The answer to /probe?target=...&debug=true: a plain-text account of one
// probe for the person who wonders why a server shows as down, as the
// blackbox exporter gives one. The target and the address its name gave, how
// the time-out came from the scrape's, what was sent and the reply as it
// came, the decoded fields, and the metrics a scrape would have got.
struct ProbeDebugReport {
    const ServerAddress& server;
    // The X-Prometheus-Scrape-Timeout-Seconds header, empty when none came.
    const std::string& scrapeTimeoutHeader;
    const ProbeTimeouts& timeouts;
    const ProbeReport& probe;
};

std::string ProbeDebugText(const ProbeDebugReport& report);

// The bytes of a reply as one line of text: printable ASCII as it is, every
// other byte as \xHH, and a backslash that is followed by "x" as \x5C, so
// that the text reads back to exactly the bytes.
std::string EscapeReply(const Text& reply);
