#include "watch/NtfyDestination.h"

#include "watch/Messages.h"

NtfyDestination::NtfyDestination(const DestinationConfig& config, Transport& transport)
    : m_token(config.secret),
      m_transport(transport),
      m_endpoint(transport.addEndpoint(config.url, nullptr)) {}

void NtfyDestination::tell(const WatchEvent& event, const EventText& text,
                           const ServerFacts& /*facts*/) {
    m_transport.send(m_endpoint, AlertDelivery(NtfyRequest(event, text, m_token)));
}
