/*
 * Keeps the messages waiting to be sent and judges from an HTTP answer what becomes of the one
 * just sent. DeliveryQueue holds cards and alerts in one line: a server has at most one card
 * waiting, and a full load of alerts loses its oldest to a new one. A delivery taken with pop()
 * can return to the head through pushFront(). StepAfter keeps no state; the caller passes it the
 * number of failures, from which the growing waits are worked out.
 */
#include "watch/Delivery.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/Strings.h"

namespace {

std::optional<std::string> HeaderOf(const HttpAnswer& answer, const std::string& name) {
    for (const auto& [key, value] : answer.headers) {
        if (EqualsIgnoringAsciiCase(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

// Seconds as a wait, never past the longest: the cast of a value beyond
// any int64 (an endpoint's "1e300") would be undefined.
std::chrono::milliseconds WaitOf(double seconds) {
    // `seconds` must be neither negative nor NaN, which the callers check: NaN would fail this
    // comparison and reach the cast.
    if (seconds * 1000 >= static_cast<double>(kLongestRetry.count())) {
        return kLongestRetry;
    }
    // Rounded up, so that a wait never ends early: 0.2504 seconds become 251 ms.
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(seconds * 1000)));
}

// Seconds as the headers write them ("1", "0.25"), as a wait; nothing for
// what is no such number.
std::optional<std::chrono::milliseconds> Seconds(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double seconds = std::strtod(text->c_str(), &end);
    // The whole text must be a number, so "1s" or a date gives nothing. "inf" passes, and WaitOf
    // cuts it to the longest wait.
    if (end == text->c_str() || *end != '\0' || std::isnan(seconds) || seconds < 0) {
        return std::nullopt;
    }
    return WaitOf(seconds);
}

std::chrono::milliseconds BackOff(int failures) {
    std::chrono::milliseconds wait = kFirstRetry;
    // Three failures give four times kFirstRetry; none or one gives kFirstRetry itself. Stopping
    // at the longest wait keeps a large count from overflowing, and the min below trims the last
    // doubling.
    for (int i = 1; i < failures && wait < kLongestRetry; ++i) {
        wait *= 2;
    }
    return std::min(wait, kLongestRetry);
}

}  // namespace

void DeliveryQueue::push(Delivery delivery) {
    if (delivery.kind == Delivery::Kind::Card) {
        const auto waiting =
            std::find_if(m_waiting.begin(), m_waiting.end(), [&](const Delivery& d) {
                return d.kind == Delivery::Kind::Card && d.server == delivery.server;
            });
        // The newer card takes the older one's place in the line, so frequent updates do not push
        // a server back.
        if (waiting != m_waiting.end()) {
            *waiting = std::move(delivery);
            return;
        }
        m_waiting.push_back(std::move(delivery));
        return;
    }
    // Cards do not count towards the limit. With a limit of 3 and A, B, C waiting, D removes A,
    // and cards standing between them stay.
    if (m_alerts >= m_mostAlerts) {
        const auto oldest = std::find_if(m_waiting.begin(), m_waiting.end(), [](const Delivery& d) {
            return d.kind == Delivery::Kind::Alert;
        });
        m_waiting.erase(oldest);
        --m_alerts;
        ++m_droppedAlerts;
    }
    m_waiting.push_back(std::move(delivery));
    ++m_alerts;
}

void DeliveryQueue::pushFront(Delivery delivery) {
    if (delivery.kind == Delivery::Kind::Card &&
        std::any_of(m_waiting.begin(), m_waiting.end(), [&](const Delivery& d) {
            return d.kind == Delivery::Kind::Card && d.server == delivery.server;
        })) {
        // A newer card of the server waits already: the failed one is stale.
        return;
    }
    // pop() took the alert off the count, so it is added again here. The limit is not applied to a
    // returning alert.
    if (delivery.kind == Delivery::Kind::Alert) {
        ++m_alerts;
    }
    m_waiting.push_front(std::move(delivery));
}

std::optional<Delivery> DeliveryQueue::pop() {
    if (m_waiting.empty()) {
        return std::nullopt;
    }
    Delivery next = std::move(m_waiting.front());
    m_waiting.pop_front();
    if (next.kind == Delivery::Kind::Alert) {
        --m_alerts;
    }
    return next;
}

DeliveryStep StepAfter(const Delivery& delivery, const HttpAnswer& answer, int failures) {
    if (answer.status >= 200 && answer.status < 300) {
        std::chrono::milliseconds wait{0};
        // The message was taken but the allowance is used up, so the wait is for the next request.
        if (HeaderOf(answer, "X-RateLimit-Remaining") == "0") {
            wait = Seconds(HeaderOf(answer, "X-RateLimit-Reset-After")).value_or(kFirstRetry);
        }
        return {DeliveryOutcome::Done, wait};
    }
    if (answer.status == 429) {
        std::optional<std::chrono::milliseconds> wait;
        if (answer.retryAfter && !std::isnan(*answer.retryAfter) && *answer.retryAfter >= 0) {
            wait = WaitOf(*answer.retryAfter);
        }
        if (!wait) {
            wait = Seconds(HeaderOf(answer, "Retry-After"));
        }
        // A 429 that asks for no wait would be asked again at once, and
        // answered the same, as fast as the endpoint answers.
        return {DeliveryOutcome::Retry,
                std::max(kShortestRateLimitWait, wait.value_or(BackOff(failures)))};
    }
    // Only an edit can find its message gone; a 404 to another method is dropped below.
    if (answer.status == 404 && delivery.method == "PATCH") {
        return {DeliveryOutcome::Gone, std::chrono::milliseconds(0)};
    }
    // Status 0 is no HTTP status; it is retried like a server's error or a timeout.
    if (answer.status == 0 || answer.status >= 500 || answer.status == 408) {
        return {DeliveryOutcome::Retry, BackOff(failures)};
    }
    return {DeliveryOutcome::Drop, std::chrono::milliseconds(0)};
}
