#include "watch/HttpSender.h"

#include <QFile>
#include <QMetaEnum>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <atomic>
#include <map>

#include "base/Failure.h"
#include "watch/Messages.h"

namespace {

QList<QSslCertificate> Certificates(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QSslCertificate::fromData(file.read(1024 * 1024), QSsl::Pem);
}

}  // namespace

class HttpSender::Worker : public QObject {
public:
    Worker(Settings settings, Logger logger)
        : m_settings(std::move(settings)),
          m_logger(std::move(logger)),
          m_endpoints(m_settings.endpoints.size()),
          m_cards(m_settings.servers.size()) {}

    // Runs on the sender's thread: what lives there is made there.
    void start() {
        m_network = new QNetworkAccessManager(this);
        m_ssl = QSslConfiguration::defaultConfiguration();
        if (!m_settings.caFile.empty()) {
            m_ssl.setCaCertificates(TrustedCertificates(m_settings.caFile));
        }
        if (!m_settings.cardIdsPath.empty()) {
            const CardIds ids = LoadCardIds(m_settings.cardIdsPath);
            for (std::size_t i = 0; i < m_settings.servers.size(); ++i) {
                const auto found = ids.find(CardKey(m_settings.servers[i]));
                if (found != ids.end()) {
                    m_cards[i].memory.messageId = found->second;
                }
            }
        }
    }

    void send(std::size_t endpoint, Delivery delivery) {
        DeliveryQueue& queue = m_endpoints[endpoint].queue;
        const std::size_t dropped = queue.droppedAlerts();
        queue.push(std::move(delivery));
        if (queue.droppedAlerts() != dropped) {
            m_logger(LogLevel::Warn, "too many alerts waiting, the oldest dropped",
                     {{"endpoint", m_settings.endpoints[endpoint].shown()},
                      {"dropped", std::to_string(queue.droppedAlerts())}});
        }
        pump(endpoint);
        recount();
    }

    void updateCard(std::size_t server, WatchShown shown, std::string card) {
        if (!m_settings.cardEndpoint) {
            return;
        }
        Card& state = m_cards[server];
        const CardAction action = DecideCard(state.memory, shown, card, WatchClock::now());
        if (action == CardAction::None) {
            return;
        }
        if (action == CardAction::Post) {
            state.memory.posting = true;
        }
        state.shown = shown;
        send(*m_settings.cardEndpoint,
             DiscordCardDelivery(server, action, state.memory.messageId, std::move(card)));
    }

    // Requests queued or under way, for anyone who waits for quiet.
    std::atomic<std::size_t> m_pending{0};

private:
    struct EndpointState {
        DeliveryQueue queue;
        bool busy = false;
        int failures = 0;
        WatchClock::time_point readyAt{};
        QTimer* timer = nullptr;
    };
    struct Card {
        CardMemory memory;
        WatchShown shown = WatchShown::Waiting;
    };

    void log(LogLevel level, const std::string& message, std::size_t endpoint,
             const Delivery& delivery, std::vector<LogField> more = {}) {
        std::vector<LogField> fields = {
            {"endpoint", m_settings.endpoints[endpoint].shown() + delivery.urlSuffix}};
        for (LogField& field : more) {
            fields.push_back(std::move(field));
        }
        m_logger(level, message, fields);
    }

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
                QObject::connect(state.timer, &QTimer::timeout, this,
                                 [this, endpoint] { pump(endpoint); });
            }
            if (!state.timer->isActive()) {
                state.timer->start(
                    std::chrono::duration_cast<std::chrono::milliseconds>(state.readyAt - now) +
                    std::chrono::milliseconds(1));
            }
            return;
        }
        std::optional<Delivery> next = state.queue.pop();
        if (next->kind == Delivery::Kind::Card) {
            // The card as its memory says now: a post answered meanwhile makes
            // this an edit.
            const Card& card = m_cards[next->server];
            const CardAction action = card.memory.messageId ? CardAction::Edit : CardAction::Post;
            next = DiscordCardDelivery(next->server, action, card.memory.messageId,
                                       std::move(next->body));
        }
        state.busy = true;
        transmit(endpoint, std::move(*next));
    }

    void transmit(std::size_t endpoint, Delivery delivery) {
        QNetworkRequest request(QUrl(
            QString::fromStdString(m_settings.endpoints[endpoint].secret() + delivery.urlSuffix)));
        request.setSslConfiguration(m_ssl);
        request.setTransferTimeout(static_cast<int>(m_settings.requestTimeout.count()));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        for (const auto& [name, value] : delivery.headers) {
            request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        }
        QNetworkReply* reply =
            m_network->sendCustomRequest(request, QByteArray::fromStdString(delivery.method),
                                         QByteArray::fromStdString(delivery.body));
        QObject::connect(reply, &QNetworkReply::finished, this,
                         [this, endpoint, reply, delivery = std::move(delivery)]() mutable {
                             reply->deleteLater();
                             answered(endpoint, std::move(delivery), *reply);
                         });
    }

    void answered(std::size_t endpoint, Delivery delivery, QNetworkReply& reply) {
        EndpointState& state = m_endpoints[endpoint];
        state.busy = false;
        HttpAnswer answer;
        answer.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        for (const auto& [name, value] : reply.rawHeaderPairs()) {
            answer.headers.emplace_back(name.toStdString(), value.toStdString());
        }
        const std::string body = reply.read(64 * 1024).toStdString();
        if (answer.status == 429) {
            answer.retryAfter = DiscordRetryAfter(body);
        }
        const bool failed = answer.status < 200 || answer.status >= 300;
        const DeliveryStep step = StepAfter(delivery, answer, failed ? state.failures + 1 : 0);
        state.readyAt = WatchClock::now() + step.wait;
        // Without an HTTP status, the error's name: Qt's error text may
        // carry the whole URL, and with it the webhook's token.
        const std::string status =
            answer.status == 0
                ? QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply.error())
                : std::to_string(answer.status);
        switch (step.outcome) {
            case DeliveryOutcome::Done:
                state.failures = 0;
                if (delivery.kind == Delivery::Kind::Card) {
                    cardTaken(delivery, body);
                }
                break;
            case DeliveryOutcome::Retry:
                ++state.failures;
                log(LogLevel::Warn, "not delivered, trying again", endpoint, delivery,
                    {{"status", status},
                     {"retry_in_ms", std::to_string(step.wait.count())},
                     {"failures", std::to_string(state.failures)}});
                state.queue.pushFront(std::move(delivery));
                break;
            case DeliveryOutcome::Gone: {
                state.failures = 0;
                Card& card = m_cards[delivery.server];
                log(LogLevel::Info, "status card deleted, posting it anew", endpoint, delivery);
                CardGone(card.memory);
                saveCardIds();
                card.memory.posting = true;
                state.queue.pushFront(DiscordCardDelivery(delivery.server, CardAction::Post,
                                                          std::nullopt, std::move(delivery.body)));
                break;
            }
            case DeliveryOutcome::Drop:
                state.failures = 0;
                log(LogLevel::Error, "refused, not tried again", endpoint, delivery,
                    {{"status", status}});
                if (delivery.kind == Delivery::Kind::Card) {
                    m_cards[delivery.server].memory.posting = false;
                }
                break;
        }
        pump(endpoint);
        recount();
    }

    void recount() {
        std::size_t pending = 0;
        for (const EndpointState& state : m_endpoints) {
            pending += state.queue.size() + (state.busy ? 1 : 0);
        }
        m_pending = pending;
    }

    void cardTaken(const Delivery& delivery, const std::string& answer) {
        Card& card = m_cards[delivery.server];
        const bool posted = delivery.method == "POST";
        std::optional<std::string> id = posted ? DiscordMessageId(answer) : std::nullopt;
        if (posted && !id) {
            // Taken, but with no id there is nothing to edit: the next update
            // posts again rather than never showing anything.
            card.memory.posting = false;
            return;
        }
        CardTaken(card.memory, card.shown, delivery.body, WatchClock::now(), id);
        if (posted) {
            saveCardIds();
        }
    }

    void saveCardIds() {
        if (m_settings.cardIdsPath.empty()) {
            return;
        }
        CardIds ids;
        for (std::size_t i = 0; i < m_cards.size(); ++i) {
            if (m_cards[i].memory.messageId) {
                ids[CardKey(m_settings.servers[i])] = *m_cards[i].memory.messageId;
            }
        }
        try {
            SaveCardIds(m_settings.cardIdsPath, ids, m_settings.servers);
        } catch (const Failure& failure) {
            m_logger(
                LogLevel::Error, "card ids not saved",
                {{"file", m_settings.cardIdsPath}, {"problem", cp1250::ToUtf8(failure.message())}});
        }
    }

    Settings m_settings;
    Logger m_logger;
    QNetworkAccessManager* m_network = nullptr;
    QSslConfiguration m_ssl;
    std::vector<EndpointState> m_endpoints;
    std::vector<Card> m_cards;
};

HttpSender::HttpSender(Settings settings, Logger logger)
    : m_worker(new Worker(std::move(settings), std::move(logger))) {
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->start(); }, Qt::BlockingQueuedConnection);
}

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
    trusted.append(Certificates(caFile));
    return trusted;
}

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

void HttpSender::send(std::size_t endpoint, Delivery delivery) {
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, endpoint, delivery = std::move(delivery)]() mutable {
            worker->send(endpoint, std::move(delivery));
        },
        Qt::QueuedConnection);
}

void HttpSender::updateCard(std::size_t server, WatchShown shown, std::string card) {
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, server, shown, card = std::move(card)]() mutable {
            worker->updateCard(server, shown, std::move(card));
        },
        Qt::QueuedConnection);
}

std::size_t HttpSender::pending() const {
    return m_worker->m_pending.load();
}
