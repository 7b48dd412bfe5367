#pragma once

#include <cstddef>
#include <optional>

#include "watch/Destination.h"
#include "watch/Endpoint.h"
#include "watch/Transport.h"
#include "watch/WatchConfig.h"

// The generic webhook: every event as one documented JSON object
// (WebhookRequest), signed with the section's secret, if any.
class WebhookDestination : public Destination {
public:
    WebhookDestination(const DestinationConfig& config, Transport& transport);

    void tell(const WatchEvent& event, const EventText& text, const ServerFacts& facts) override;

private:
    std::optional<Secret> m_secret;
    Transport& m_transport;
    std::size_t m_endpoint;
};
