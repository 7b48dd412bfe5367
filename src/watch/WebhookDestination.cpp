#include "watch/WebhookDestination.h"

#include "watch/Messages.h"

WebhookDestination::WebhookDestination(const DestinationConfig& config, Transport& transport)
    : m_secret(config.secret),
      m_transport(transport),
      m_endpoint(transport.addEndpoint(config.url, nullptr)) {}

void WebhookDestination::tell(const WatchEvent& event, const EventText& text,
                              const ServerFacts& facts) {
    m_transport.send(m_endpoint, AlertDelivery(WebhookRequest(event, text, facts, m_secret)));
}
