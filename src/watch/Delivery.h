#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What goes to one endpoint, and what is done when it does not take it.
// Plain code: the sender asks, the tests step it.

// One request waiting for its endpoint.
struct Delivery {
    enum class Kind { Alert, Card };
    Kind kind = Kind::Alert;
    std::size_t server = 0;  // a card's server: a newer card replaces it
    std::string method;
    // Put after the endpoint's URL: "?wait=true", "/messages/ID"; never a
    // secret, so that a log may show it after the endpoint's shown form.
    std::string urlSuffix;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// Alerts waiting beyond this many for an endpoint that takes nothing lose
// their oldest: a day of joins must not fill the memory. Cards never count
// more than one per server.
inline constexpr std::size_t kMostWaitingAlerts = 1000;

// The requests waiting for one endpoint, in order. A card replaces the
// waiting card of its server, so an endpoint that is down holds at most one
// card per server; alerts are kept, never dropped for a card.
class DeliveryQueue {
public:
    explicit DeliveryQueue(std::size_t mostAlerts = kMostWaitingAlerts)
        : m_mostAlerts(mostAlerts) {}

    void push(Delivery delivery);
    // The oldest waiting request.
    std::optional<Delivery> pop();
    // A request that failed and is tried again goes back first.
    void pushFront(Delivery delivery);

    std::size_t size() const { return m_waiting.size(); }
    // The alerts among them.
    std::size_t alerts() const { return m_alerts; }
    // Alerts dropped past the bound since the start, for the log.
    std::size_t droppedAlerts() const { return m_droppedAlerts; }

private:
    std::size_t m_mostAlerts;
    std::deque<Delivery> m_waiting;
    std::size_t m_alerts = 0;
    std::size_t m_droppedAlerts = 0;
};

// What an HTTP answer said, as far as trying again goes. Status 0: no
// answer at all (no connection, a time-out, a certificate refused).
struct HttpAnswer {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    // Discord's 429 body: how long to wait, in seconds.
    std::optional<double> retryAfter;
};

enum class DeliveryOutcome {
    Done,   // taken
    Retry,  // try the same request again after the wait
    Gone,   // an edit's message is no more (404): post the card anew
    Drop,   // refused for good (another 4xx): logged, not tried again
};

struct DeliveryStep {
    DeliveryOutcome outcome;
    // Before the endpoint's next request: its back-off, Discord's
    // retry_after, or the wait its rate limit asks for.
    std::chrono::milliseconds wait{0};
};

// The first wait after a failure, doubled after each further one up to the
// longest.
inline constexpr std::chrono::milliseconds kFirstRetry{1000};
inline constexpr std::chrono::milliseconds kLongestRetry{300000};
// The least wait after a 429, whatever it asks for (0 included); and no wait
// it asks for is longer than kLongestRetry.
inline constexpr std::chrono::milliseconds kShortestRateLimitWait{250};

// What to do after `answer` to `delivery`, its `failures`-th failure in a row
// when it failed (1 for the first). Discord's rate limit is kept: a 429 waits
// its retry_after (or Retry-After), within kShortestRateLimitWait and
// kLongestRetry, and a taken request whose
// X-RateLimit-Remaining is 0 makes the next wait X-RateLimit-Reset-After.
DeliveryStep StepAfter(const Delivery& delivery, const HttpAnswer& answer, int failures);
