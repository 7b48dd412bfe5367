#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "watch/Transport.h"

// A transport that sends nothing: it keeps each endpoint's listener and
// every request queued, so that a test plays the endpoint's answers itself.
class RecordingTransport : public Transport {
public:
    struct Sent {
        std::size_t endpoint;
        Delivery delivery;
    };

    std::size_t addEndpoint(RedactedUrl url, DeliveryListener* listener) override {
        shown.push_back(url.shown());
        listeners.push_back(listener);
        return shown.size() - 1;
    }
    void send(std::size_t endpoint, Delivery delivery) override {
        sent.push_back({endpoint, std::move(delivery)});
    }

    // The requests queued since the last call, each as the transport would
    // send it now (its listener's sending()).
    std::vector<Sent> take() {
        std::vector<Sent> taken = std::move(sent);
        sent.clear();
        for (Sent& one : taken) {
            if (listeners[one.endpoint] != nullptr) {
                listeners[one.endpoint]->sending(one.delivery);
            }
        }
        return taken;
    }

    std::vector<std::string> shown;
    std::vector<DeliveryListener*> listeners;
    std::vector<Sent> sent;
};
