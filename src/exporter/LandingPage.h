#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/RecentProbes.h"
#include "exporter/TargetList.h"

// The page at /: what a person sees who opens the exporter in a browser. The
// version, the targets it may probe with a link to each one's probe and its
// debug account, and the last probes, so that one can tell at a glance
// whether Prometheus' scrapes arrive and how they end.
struct LandingPage {
    std::string version;
    const TargetList& targets;
    std::vector<RecentProbe> recent;  // newest first
};

// The most targets the page lists; a server list may hold tens of thousands.
inline constexpr std::size_t kLandingPageTargets = 500;

// The page in HTML (UTF-8). Every text from the targets file or from a
// request is escaped.
std::string LandingPageHtml(const LandingPage& page);

// `text` with &, <, >, " and ' as character references, for element content
// and quoted attribute values alike.
std::string EscapeHtml(std::string_view text);

// `text` as the value of a URL's query parameter: letters, digits, "-._~"
// and ":" as they are, every other byte as %XX.
std::string EscapeQueryValue(std::string_view text);
