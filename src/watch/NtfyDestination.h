#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "watch/Destination.h"
#include "watch/Endpoint.h"
#include "watch/Messages.h"
#include "watch/Transport.h"
#include "watch/WatchConfig.h"

// An ntfy notification: POST to the topic, the sentence as the body, the
// title in "Title" (RFC 2047 encoded when it is not ASCII), "Priority"
// (urgent for down, high for a watched nick, default otherwise), "Tags"
// (an emoji name per event), and "Authorization: Bearer" with the token.
OutgoingRequest NtfyRequest(const WatchEvent& event, const EventText& text,
                            const std::optional<Secret>& token);
// An administration report alike: "high" for what needs the administrator or
// a refused password, tagged "igi2,admin" and the report's emoji.
OutgoingRequest NtfyRequest(const AdminReport& report, const EventText& text,
                            const std::optional<Secret>& token);

// An ntfy topic: every event as such a notification, with the section's
// token, if any.
class NtfyDestination : public Destination {
public:
    NtfyDestination(const DestinationConfig& config, Transport& transport);

    void tell(const WatchEvent& event, const EventText& text, const ServerFacts& facts) override;
    void report(const AdminReport& report, const EventText& text,
                const ServerFacts& facts) override;
    // At the default priority, tagged as a test.
    void test(const EventText& text, std::chrono::system_clock::time_point now) override;

private:
    std::optional<Secret> m_token;
    Transport& m_transport;
    std::size_t m_endpoint;
};
