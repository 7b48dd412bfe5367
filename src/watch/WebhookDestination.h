#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include <string>

#include "watch/Destination.h"
#include "watch/Endpoint.h"
#include "watch/Messages.h"
#include "watch/Transport.h"
#include "watch/WatchConfig.h"

// The generic webhook: POST of one JSON object
//     {"event": "down" | "back" | "joined" | "watched" | "full" | "empty",
//      "time": "2026-12-15T03:31:42Z",
//      "server": {"name": …, "host": …, "port": …},
//      "state": "waiting" | "up" | "not_answering" | "down",
//      "title": …, "text": …,
//      "nicks": [the event's nicks],
//      "status": {"name", "map", "players", "maxPlayers", "timeLeft"} or null,
//      "players": [{"id", "nick", "team"}],
//      "problem": the last poll's failure, or null}
// with "Content-Type: application/json" and, with a secret,
// "X-Zorbalin-Signature: sha256=HEX", the HMAC-SHA256 of the body's bytes
// under the secret, as GitHub signs its webhooks.
OutgoingRequest WebhookRequest(const WatchEvent& event, const EventText& text,
                               const ServerFacts& facts, const std::optional<Secret>& secret);

// An administration report, signed alike:
//     {"event": "ban_lifted" | "ban_carried" | "carried_ban_lifted" |
//               "needs_administrator" | "password_refused" | "console_dropping",
//      "time", "server": {"name", "host", "port"}, "title", "text",
//      "nick", "address": the ban's player (null without one),
//      "ban": the register's ban id (null without one),
//      "from": the server whose ban is or was carried (null otherwise),
//      "why": what needs the administrator (null otherwise)}
OutgoingRequest WebhookRequest(const AdminReport& report, const EventText& text,
                               const ServerFacts& facts, const std::optional<Secret>& secret);

// "sha256=" and the HMAC-SHA256 of `body` under `secret` in lower-case hex.
std::string WebhookSignature(const std::string& body, const Secret& secret);

// The generic webhook: every event as such a request, signed with the
// section's secret, if any.
class WebhookDestination : public Destination {
public:
    WebhookDestination(const DestinationConfig& config, Transport& transport);

    void tell(const WatchEvent& event, const EventText& text, const ServerFacts& facts) override;
    void report(const AdminReport& report, const EventText& text,
                const ServerFacts& facts) override;
    // {"event": "test", "time", "title", "text"}, signed as the events are.
    void test(const EventText& text, std::chrono::system_clock::time_point now) override;

private:
    std::optional<Secret> m_secret;
    Transport& m_transport;
    std::size_t m_endpoint;
};
