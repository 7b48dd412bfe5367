/*
 * Delivers queued requests over HTTPS from a thread of its own, one at a time for each endpoint.
 * The public methods hand their work to a Worker living on that thread: send queues a request,
 * pump starts the next one when the endpoint is free and its wait is over, transmit makes the
 * network call, and answered judges the reply and pumps again. A failed request goes back to the
 * front of its queue, so later ones wait behind it. Only the two pending counts are read directly
 * from other threads, and they are atomic.
 */
#include "watch/HttpSender.h"

#include <QFile>
#include <QMetaEnum>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

#include <atomic>
#include <memory>

#include "status/ServerWatch.h"
#include "watch/Messages.h"

namespace {

// The most of an endpoint's answer that is read: Discord's message, a 429's
// retry_after, with room to spare.
constexpr std::size_t kLongestAnswer = 64 * 1024;

// Only a failed handshake counts; a refused connection or a time-out has nothing to do with
// certificates and must not bring up the hint below.
bool IsTlsFailure(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::SslHandshakeFailedError;
}

// What makes a certificate fail that is not the endpoint's fault.
const char* const kTlsHint =
    "--ca-file for a private CA, the system's certificates (ca-certificates), the clock";

// An unreadable file gives an empty list and no message; ProblemOfCaFile is what can say why. Both
// read at most the first 1 MiB, so a file passes or fails the same in each.
QList<QSslCertificate> Certificates(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QSslCertificate::fromData(file.read(1024 * 1024), QSsl::Pem);
}

}  // namespace

// Lives on the sender's thread. Apart from the constructor and the atomics, its members are used
// only there, which is why they need no lock.
class HttpSender::Worker : public QObject {
    // What came of one request besides its status: the answer's first bytes
    // and the first certificate error, if any.
    struct Taken {
        // Grows with each readyRead, up to kLongestAnswer bytes.
        std::string body;
        std::string certificateProblem;
    };

public:
    Worker(Settings settings, Logger logger)
        : m_settings(std::move(settings)), m_logger(std::move(logger)) {}

    // Runs on the sender's thread: what lives there is made there.
    void start() {
        // A QNetworkAccessManager may be used only on the thread it belongs to, so it cannot be
        // made in the constructor, which runs on the caller's.
        m_network = new QNetworkAccessManager(this);
        m_ssl = QSslConfiguration::defaultConfiguration();
        // Without a CA file the list is not set at all, which leaves Qt to find the system's
        // certificates by itself.
        if (!m_settings.caFile.empty()) {
            m_ssl.setCaCertificates(TrustedCertificates(m_settings.caFile));
        }
    }

    // The number returned is the position in m_endpoints. Endpoints are never removed, so it stays
    // good for the worker's life.
    std::size_t addEndpoint(RedactedUrl url, DeliveryListener* listener) {
        m_endpoints.emplace_back(std::move(url), listener);
        return m_endpoints.size() - 1;
    }

    void send(std::size_t endpoint, Delivery delivery) {
        DeliveryQueue& queue = m_endpoints[endpoint].queue;
        // The queue keeps only a running total, so a drop by this push shows as a change: 4 before
        // and 5 after means one was lost now, and the log gives the total, 5.
        const std::size_t dropped = queue.droppedAlerts();
        queue.push(std::move(delivery));
        if (queue.droppedAlerts() != dropped) {
            m_logger(LogLevel::Warn, "too many alerts waiting, the oldest dropped",
                     {{"endpoint", m_endpoints[endpoint].url.shown()},
                      {"dropped", std::to_string(queue.droppedAlerts())}});
        }
        pump(endpoint);
        recount();
    }

    // Requests queued or under way, for anyone who waits for quiet, and the
    // alerts among them.
    std::atomic<std::size_t> m_pending{0};
    std::atomic<std::size_t> m_pendingAlerts{0};

private:
    struct EndpointState {
        EndpointState(RedactedUrl endpointUrl, DeliveryListener* endpointListener)
            : url(std::move(endpointUrl)), listener(endpointListener) {}
        RedactedUrl url;
        DeliveryListener* listener;
        DeliveryQueue queue;
        // True from pump until the answer. It holds the endpoint to one request at a time, which
        // keeps the order and lets a retry go before what waits.
        bool busy = false;
        Delivery::Kind underWay = Delivery::Kind::Alert;  // while busy
        // Failures in a row; any outcome but Retry sets it back to 0.
        int failures = 0;
        bool toldTls = false;  // what to check after a TLS failure was said
        // Set after every answer, a success included, since a rate limit can ask for a wait there
        // too.
        WatchClock::time_point readyAt{};
        QTimer* timer = nullptr;
    };

    // Names the endpoint by its shown form plus the suffix, which by Delivery's rule holds no
    // secret; url.secret() must not be used here.
    void log(LogLevel level, const std::string& message, std::size_t endpoint,
             const Delivery& delivery, std::vector<LogField> more = {}) {
        std::vector<LogField> fields = {
            {"endpoint", m_endpoints[endpoint].url.shown() + delivery.urlSuffix}};
        for (LogField& field : more) {
            fields.push_back(std::move(field));
        }
        m_logger(level, message, fields);
    }

    // Starts the next request if it may go now, else sees to it that a timer calls again. It is
    // harmless to call at any time: a busy endpoint or an empty queue returns at once, and
    // answered calls it when the request is over.
    void pump(std::size_t endpoint) {
        EndpointState& state = m_endpoints[endpoint];
        if (state.busy || state.queue.size() == 0) {
            return;
        }
        const WatchClock::time_point now = WatchClock::now();
        if (now < state.readyAt) {
            if (state.timer == nullptr) {
                state.timer = new QTimer(this);
                state.timer->setSingleShot(true);
                // The timer keeps the endpoint's number and not a reference, since adding an
                // endpoint can move the states within the vector.
                QObject::connect(state.timer, &QTimer::timeout, this,
                                 [this, endpoint] { pump(endpoint); });
            }
            if (!state.timer->isActive()) {
                // The cast cuts off the fraction of a millisecond, so one is added to avoid waking
                // too soon: 250.4 ms left becomes 250, then 251. Should it still fire early, pump
                // starts it again.
                state.timer->start(
                    std::chrono::duration_cast<std::chrono::milliseconds>(state.readyAt - now) +
                    std::chrono::milliseconds(1));
            }
            return;
        }
        std::optional<Delivery> next = state.queue.pop();
        if (state.listener != nullptr) {
            // The listener may rewrite the request here, so the kind and everything sent are read
            // only after this call.
            state.listener->sending(*next);
        }
        state.busy = true;
        state.underWay = next->kind;
        transmit(endpoint, std::move(*next));
    }

    void transmit(std::size_t endpoint, Delivery delivery) {
        // The only place the whole URL is used; it goes into the request and into no log line.
        QNetworkRequest request(
            QUrl(QString::fromStdString(m_endpoints[endpoint].url.secret() + delivery.urlSuffix)));
        request.setSslConfiguration(m_ssl);
        request.setTransferTimeout(static_cast<int>(m_settings.requestTimeout.count()));
        // A redirect is not followed: the request, with its headers, goes only to the configured
        // endpoint, and the 3xx counts as a failure.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        for (const auto& [name, value] : delivery.headers) {
            request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        }
        QNetworkReply* reply =
            m_network->sendCustomRequest(request, QByteArray::fromStdString(delivery.method),
                                         QByteArray::fromStdString(delivery.body));
        // Qt keeps whatever comes unless told otherwise: an endpoint that
        // answers a gigabyte would have it all in memory. Past the bound the
        // rest is not read; the status came before it and is what counts.
        reply->setReadBufferSize(kLongestAnswer);
        // Shared by the three handlers below, which run at different times after this method has
        // returned.
        auto taken = std::make_shared<Taken>();
        QObject::connect(reply, &QIODevice::readyRead, this, [reply, taken] {
            std::string& body = taken->body;
            // Reads no more than what is left of the bound: with 60000 bytes held, at most 5536
            // more of the 65536.
            body += reply->read(static_cast<qint64>(kLongestAnswer - body.size())).toStdString();
            if (body.size() >= kLongestAnswer) {
                // Aborting still leads to the finished handler, so the request is judged by its
                // status like any other.
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::sslErrors, this,
                         [taken](const QList<QSslError>& errors) {
                             if (!errors.isEmpty() && taken->certificateProblem.empty()) {
                                 // The error is only noted, never ignored, so the handshake still
                                 // fails; the first one is kept for the log.
                                 taken->certificateProblem =
                                     QMetaEnum::fromType<QSslError::SslError>().valueToKey(
                                         errors.front().error());
                             }
                         });
        QObject::connect(reply, &QNetworkReply::finished, this,
                         [this, endpoint, reply, taken, delivery = std::move(delivery)]() mutable {
                             // The reply is still emitting its signal, so it cannot be deleted
                             // outright; deferred, it also stays alive for answered below.
                             reply->deleteLater();
                             std::string& body = taken->body;
                             // An aborted reply is closed: reading it
                             // would only make Qt warn.
                             if (body.size() < kLongestAnswer && reply->isOpen()) {
                                 body +=
                                     reply->read(static_cast<qint64>(kLongestAnswer - body.size()))
                                         .toStdString();
                             }
                             answered(endpoint, std::move(delivery), *reply, *taken);
                         });
    }

    // Judges one finished request. The wait is set and the outcome dealt with before pump runs, so
    // that a retry or a replacement is already first in the queue and the next request keeps the
    // wait.
    void answered(std::size_t endpoint, Delivery delivery, QNetworkReply& reply,
                  const Taken& taken) {
        const std::string& body = taken.body;
        EndpointState& state = m_endpoints[endpoint];
        state.busy = false;
        HttpAnswer answer;
        // Without an HTTP answer the attribute is missing and toInt gives 0, the status HttpAnswer
        // uses for no answer at all.
        answer.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        for (const auto& [name, value] : reply.rawHeaderPairs()) {
            answer.headers.emplace_back(name.toStdString(), value.toStdString());
        }
        if (answer.status == 429) {
            answer.retryAfter = DiscordRetryAfter(body);
        }
        const bool failed = answer.status < 200 || answer.status >= 300;
        // This failure is counted in what is passed on, while state.failures is raised only if the
        // outcome is Retry: after two failures in a row, the third passes 3.
        const DeliveryStep step = StepAfter(delivery, answer, failed ? state.failures + 1 : 0);
        state.readyAt = WatchClock::now() + step.wait;
        // Without an HTTP status, the error's name: Qt's error text may
        // carry the whole URL, and with it the webhook's token.
        const std::string status =
            answer.status == 0
                ? QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply.error())
                : std::to_string(answer.status);
        // toldTls is never reset, so the hint comes once for each endpoint, even if it works in
        // between and fails again.
        if (answer.status == 0 && IsTlsFailure(reply.error()) && !state.toldTls) {
            // Tried again and again, and each try says only the error's
            // name: what to look at is said once.
            state.toldTls = true;
            std::vector<LogField> fields = {{"endpoint", state.url.shown()}, {"status", status}};
            if (!taken.certificateProblem.empty()) {
                fields.push_back({"certificate", taken.certificateProblem});
            }
            fields.push_back({"check", kTlsHint});
            m_logger(LogLevel::Error, "HTTPS to the endpoint failed", fields);
        }
        DeliveryListener* listener = state.listener;
        if (listener != nullptr) {
            listener->answered(delivery, status, step.outcome == DeliveryOutcome::Done);
        }
        switch (step.outcome) {
            case DeliveryOutcome::Done:
                state.failures = 0;
                if (listener != nullptr) {
                    listener->taken(delivery, body);
                }
                break;
            case DeliveryOutcome::Retry:
                ++state.failures;
                // Logged before the delivery is moved back into the queue, for the line needs its
                // suffix.
                log(LogLevel::Warn, "not delivered, trying again", endpoint, delivery,
                    {{"status", status},
                     {"retry_in_ms", std::to_string(step.wait.count())},
                     {"failures", std::to_string(state.failures)}});
                state.queue.pushFront(std::move(delivery));
                break;
            case DeliveryOutcome::Gone:
                state.failures = 0;
                if (listener != nullptr) {
                    // The listener gets a copy, because the original is still needed if it has
                    // nothing to send instead; then the request ends as refused.
                    if (std::optional<Delivery> instead = listener->gone(delivery)) {
                        state.queue.pushFront(std::move(*instead));
                        break;
                    }
                }
                refused(endpoint, delivery, answer.status, status);
                break;
            case DeliveryOutcome::Drop:
                state.failures = 0;
                refused(endpoint, delivery, answer.status, status);
                break;
        }
        pump(endpoint);
        // Counted only after the retry or replacement is queued and the next request started, so a
        // reader never sees a moment's zero between them.
        recount();
    }

    // Logs the status as text, which may be an error's name, but gives the listener the number, 0
    // if there was none.
    void refused(std::size_t endpoint, const Delivery& delivery, int httpStatus,
                 const std::string& status) {
        log(LogLevel::Error, "refused, not tried again", endpoint, delivery, {{"status", status}});
        if (m_endpoints[endpoint].listener != nullptr) {
            m_endpoints[endpoint].listener->refused(delivery, httpStatus);
        }
    }

    // Sums everything afresh rather than adjusting by steps, so the counts cannot drift. Two
    // alerts waiting and a card under way give 3 pending, 2 of them alerts.
    void recount() {
        std::size_t pending = 0;
        std::size_t alerts = 0;
        for (const EndpointState& state : m_endpoints) {
            pending += state.queue.size() + (state.busy ? 1 : 0);
            alerts += state.queue.alerts() +
                      (state.busy && state.underWay == Delivery::Kind::Alert ? 1 : 0);
        }
        m_pending = pending;
        m_pendingAlerts = alerts;
    }

    Settings m_settings;
    Logger m_logger;
    QNetworkAccessManager* m_network = nullptr;
    QSslConfiguration m_ssl;
    std::vector<EndpointState> m_endpoints;
};

// The worker is made here without a parent, since a QObject that has one cannot be moved to
// another thread. Its deletion is tied to the thread's end, so that it happens over there.
HttpSender::HttpSender(Settings settings, Logger logger)
    : m_worker(new Worker(std::move(settings), std::move(logger))) {
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // Blocks until start has run, so the network manager exists before the first request can be
    // handed over.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->start(); }, Qt::BlockingQueuedConnection);
}

// Ends the event loop and waits for the thread, which deletes the worker on its way out. Requests
// still queued are not sent, so a caller who needs them out has to watch pending first.
HttpSender::~HttpSender() {
    m_thread.quit();
    m_thread.wait();
}

QList<QSslCertificate> HttpSender::TrustedCertificates(const std::string& caFile) {
    // On Linux the default configuration's own list is empty: Qt loads the
    // system's roots as a handshake needs them, and stops doing so once a
    // list is set (on Windows the list already is the system's store). So
    // the system's store is read here, and the private CA joins it rather
    // than taking its place.
    QList<QSslCertificate> trusted = QSslConfiguration::systemCaCertificates();
    // A file that cannot be read adds nothing, and the system's certificates remain.
    trusted.append(Certificates(caFile));
    return trusted;
}

// Gives the reason a CA file cannot be used, or nullopt. An empty path is no problem, for it means
// that no private CA is set.
std::optional<std::string> HttpSender::ProblemOfCaFile(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return path + ": " + file.errorString().toStdString();
    }
    if (QSslCertificate::fromData(file.read(1024 * 1024), QSsl::Pem).isEmpty()) {
        return path + ": no PEM certificate in it";
    }
    return std::nullopt;
}

std::size_t HttpSender::addEndpoint(RedactedUrl url, DeliveryListener* listener) {
    std::size_t number = 0;
    // The lambda may hold references to this call's variables only because the call blocks until
    // it has run. For the same reason it must not be made on the sender's own thread, a listener's
    // methods included: it would wait for itself.
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, &url, listener, &number] {
            number = worker->addEndpoint(std::move(url), listener);
        },
        Qt::BlockingQueuedConnection);
    return number;
}

void HttpSender::send(std::size_t endpoint, Delivery delivery) {
    // Returns at once and may be called from any thread. The delivery is moved into the lambda,
    // because this call is over by the time the worker runs it.
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, endpoint, delivery = std::move(delivery)]() mutable {
            worker->send(endpoint, std::move(delivery));
        },
        Qt::QueuedConnection);
}

// The number as of the worker's last recount, which ends each send and each answer; reading it
// does not wait for the worker.
std::size_t HttpSender::pending() const {
    return m_worker->m_pending.load();
}

std::size_t HttpSender::pendingAlerts() const {
    return m_worker->m_pendingAlerts.load();
}
