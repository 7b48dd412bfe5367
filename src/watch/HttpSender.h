#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QThread>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "watch/Delivery.h"
#include "watch/Endpoint.h"
#include "watch/Transport.h"

// Sends what zorbalin-watch tells, over HTTPS with Qt Network, on a thread of
// its own: the polls never wait for an endpoint, and one endpoint never waits
// for another (each has its queue, its back-off and its rate limit, by
// Delivery.h's rules). What a request means is its destination's; the
// sender tells the endpoint's listener what became of each. Calls come from
// any thread; the sender's own work, and the listeners' calls, run on its
// thread.
class HttpSender : public Transport {
public:
    struct Settings {
        // PEM certificates trusted besides the system's (a private CA, the
        // tests' own); empty: the system's only.
        std::string caFile;
        std::chrono::milliseconds requestTimeout{10000};
    };

    HttpSender(Settings settings, Logger logger);
    ~HttpSender() override;
    HttpSender(const HttpSender&) = delete;
    HttpSender& operator=(const HttpSender&) = delete;

    // The certificates an endpoint's certificate may chain to when a CA
    // file is given: the system's store and the file's.
    static QList<QSslCertificate> TrustedCertificates(const std::string& caFile);

    // Why the CA file cannot be used; nothing when it can (or none is named).
    static std::optional<std::string> ProblemOfCaFile(const std::string& path);

    std::size_t addEndpoint(RedactedUrl url, DeliveryListener* listener) override;
    void send(std::size_t endpoint, Delivery delivery) override;
    // Requests queued or under way (the tests wait for none).
    std::size_t pending() const;
    // The alerts among them: what a stop now would leave untold.
    std::size_t pendingAlerts() const;

private:
    class Worker;
    QThread m_thread;
    Worker* m_worker;
};
