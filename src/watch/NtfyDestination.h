#pragma once

#include <cstddef>
#include <optional>

#include "watch/Destination.h"
#include "watch/Endpoint.h"
#include "watch/Transport.h"
#include "watch/WatchConfig.h"

// An ntfy topic: every event as a notification (NtfyRequest), with the
// section's token, if any, as its bearer.
class NtfyDestination : public Destination {
public:
    NtfyDestination(const DestinationConfig& config, Transport& transport);

    void tell(const WatchEvent& event, const EventText& text, const ServerFacts& facts) override;

private:
    std::optional<Secret> m_token;
    Transport& m_transport;
    std::size_t m_endpoint;
};
