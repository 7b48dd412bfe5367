// Arbitrary bytes as an endpoint's answer: a status line ("429"), header
// lines ("Retry-After: 4E24") up to an empty line, then the body. Whatever
// it says, the wait before the next request is between nothing and the
// longest back-off (a 429 waits at least the shortest), and a message id
// read from it is digits only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "watch/Delivery.h"
#include "watch/Messages.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// The next line of `text` from `at` (which moves past it); nothing at the end.
std::optional<std::string> NextLine(const std::string& text, std::size_t& at) {
    if (at >= text.size()) {
        return std::nullopt;
    }
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    at = end + 1;
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    HttpAnswer answer;
    const std::optional<std::string> statusLine = NextLine(text, at);
    if (statusLine) {
        answer.status = std::atoi(statusLine->substr(0, 4).c_str());
    }
    while (const std::optional<std::string> line = NextLine(text, at)) {
        if (line->empty()) {
            break;
        }
        const std::size_t colon = line->find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string value = line->substr(colon + 1);
        value.erase(0, std::min(value.find_first_not_of(' '), value.size()));
        answer.headers.emplace_back(line->substr(0, colon), value);
    }
    const std::string body = at < text.size() ? text.substr(at) : std::string();
    answer.retryAfter = DiscordRetryAfter(body);

    for (const char* method : {"POST", "PATCH"}) {
        Delivery delivery;
        delivery.method = method;
        for (const int failures : {0, 1, 40}) {
            const DeliveryStep step = StepAfter(delivery, answer, failures);
            Check(step.wait >= std::chrono::milliseconds(0) && step.wait <= kLongestRetry);
            if (answer.status == 429) {
                Check(step.wait >= kShortestRateLimitWait);
            }
        }
    }
    if (const std::optional<std::string> id = DiscordMessageId(body)) {
        Check(std::all_of(id->begin(), id->end(), [](char c) { return c >= '0' && c <= '9'; }));
    }
    return 0;
}
