#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QThread>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logfmt/LogLines.h"
#include "status/ServerWatch.h"
#include "watch/CardIds.h"
#include "watch/CardPolicy.h"
#include "watch/Delivery.h"
#include "watch/Endpoint.h"

// Sends what zorbalin-watch tells, over HTTPS with Qt Network, on a thread of
// its own: the polls never wait for an endpoint, and one endpoint never waits
// for another (each has its queue, its back-off and its rate limit, by
// Delivery.h's rules). The status cards are Discord's: their memory (which
// message each server's card is, what it last showed) lives here, and their
// ids are written to the state file whenever one changes. Calls come from
// any thread; the sender's own work runs on its thread.
class HttpSender {
public:
    // A log line's level, message and fields; called on the sender's thread.
    using Logger = std::function<void(LogLevel, const std::string&, const std::vector<LogField>&)>;

    struct Settings {
        std::vector<RedactedUrl> endpoints;
        // The Discord webhook among them, for the cards; none: no cards.
        std::optional<std::size_t> cardEndpoint;
        std::vector<ServerAddress> servers;
        // Where the cards' ids are kept; empty: nowhere.
        std::string cardIdsPath;
        // PEM certificates trusted besides the system's (a private CA, the
        // tests' own); empty: the system's only.
        std::string caFile;
        std::chrono::milliseconds requestTimeout{10000};
    };

    HttpSender(Settings settings, Logger logger);
    ~HttpSender();
    HttpSender(const HttpSender&) = delete;
    HttpSender& operator=(const HttpSender&) = delete;

    // The certificates an endpoint's certificate may chain to when a CA
    // file is given: the system's store and the file's.
    static QList<QSslCertificate> TrustedCertificates(const std::string& caFile);

    // Why the CA file cannot be used; nothing when it can (or none is named).
    static std::optional<std::string> ProblemOfCaFile(const std::string& path);

    // An alert or a notification for one endpoint.
    void send(std::size_t endpoint, Delivery delivery);
    // The server's card as it is now; posted or edited as CardPolicy decides.
    void updateCard(std::size_t server, WatchShown shown, std::string card);
    // Requests queued or under way (the tests wait for none).
    std::size_t pending() const;

private:
    class Worker;
    QThread m_thread;
    Worker* m_worker;
};
