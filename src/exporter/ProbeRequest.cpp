/*
 * Turns the two inputs of a probe request, the scrape time-out header and the target text, into
 * checked values. Each function returns nothing for input it refuses, and the target's refusal
 * also fills `problem`.
 */
#include "exporter/ProbeRequest.h"

#include <algorithm>
#include <charconv>
#include <cmath>

std::optional<std::chrono::milliseconds> ProbeTimeout(const std::string& scrapeTimeoutHeader,
                                                      const ProbeTimeouts& timeouts) {
    if (scrapeTimeoutHeader.empty()) {
        return timeouts.longest;
    }
    double seconds = 0;
    const char* const end = scrapeTimeoutHeader.data() + scrapeTimeoutHeader.size();
    const auto [stop, error] = std::from_chars(scrapeTimeoutHeader.data(), end, seconds);
    // The whole text must be one number: "5s" stops early and is refused. from_chars accepts "inf"
    // and "nan", hence the test for a finite value.
    if (error != std::errc{} || stop != end || !std::isfinite(seconds) || seconds <= 0) {
        return std::nullopt;
    }
    // The cap keeps the later cast to an integer in range for a huge header value.
    const double scrape = std::min(seconds * 1000, 1e9);
    const auto offset = static_cast<double>(timeouts.offset.count());
    // "3" gives 3000 - 500 = 2500 ms; "0.4" is within the offset and gives 200 ms.
    const double wait = scrape > offset ? scrape - offset : scrape / 2;
    const auto milliseconds = static_cast<std::int64_t>(std::max(1.0, std::floor(wait)));
    return std::min(std::chrono::milliseconds(milliseconds), timeouts.longest);
}

std::optional<ServerAddress> ProbeTarget(const std::string& target, std::string& problem) {
    if (target.empty()) {
        problem = "no target: ask for /probe?target=HOST[:PORT]";
        return std::nullopt;
    }
    // The cast matters where char is signed: UTF-8 bytes above 0x7f would be negative and count as
    // control characters.
    const bool oddCharacter = std::any_of(target.begin(), target.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '\x7f';
    });
    if (oddCharacter) {
        problem = "the target is not of the form HOST[:PORT]";
        return std::nullopt;
    }
    Text reason;
    std::optional<ServerAddress> server = ParseServerArgument(cp1250::FromUtf8(target), reason);
    if (!server) {
        problem = "bad target: " + cp1250::ToUtf8(reason);
    }
    return server;
}
