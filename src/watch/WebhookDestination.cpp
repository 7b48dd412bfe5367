/*
 * Builds the webhook's JSON requests and hands them to the transport. For tell, report and test
 * alike, one object is filled, which Bytes turns into the body; Signed puts that body into a POST
 * and, with a secret, adds the signature header. The result goes to the endpoint registered in the
 * constructor, wrapped in an AlertDelivery.
 */
#include "watch/WebhookDestination.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QString>

#include "base/UtcTime.h"

namespace {

// Text is converted from code page 1250, since the Qt string is built from UTF-8; passing its
// bytes on as they are would garble letters outside ASCII.
QString Json(const Text& text) {
    return QString::fromStdString(cp1250::ToUtf8(text));
}

// For strings that are UTF-8 already; the argument's type picks the overload, so nothing is
// converted twice.
QString Json(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// QJsonObject keeps its keys sorted, so the body's order is by key, not as the fields are written
// below.
std::string Bytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

// The hash takes the message first and the key second; both are byte arrays, so swapping them
// would compile and give another signature. SHA-256 gives 32 bytes, hence 64 hex digits after the
// prefix.
std::string WebhookSignature(const std::string& body, const Secret& secret) {
    const QByteArray mac = QMessageAuthenticationCode::hash(
        QByteArray::fromStdString(body), QByteArray::fromStdString(secret.reveal()),
        QCryptographicHash::Sha256);
    return "sha256=" + mac.toHex().toStdString();
}

namespace {

// Signs the very bytes that are sent. The body must not be formatted again afterwards, as even a
// changed space would break the signature at the receiver.
OutgoingRequest Signed(const std::string& body, const std::optional<Secret>& secret) {
    OutgoingRequest request{.method = "POST", .headers = {}, .body = body};
    request.headers.emplace_back("Content-Type", "application/json");
    if (secret) {
        request.headers.emplace_back("X-Zorbalin-Signature", WebhookSignature(body, *secret));
    }
    return request;
}

}  // namespace

OutgoingRequest WebhookRequest(const WatchEvent& event, const EventText& text,
                               const ServerFacts& facts, const std::optional<Secret>& secret) {
    const WatchedServer& state = facts.state;
    QJsonArray nicks;
    for (const Text& nick : event.nicks) {
        nicks.append(Json(nick));
    }
    // Null until the server has answered once. Later failures keep the last answer, so a "down"
    // event can still carry the status and players from before.
    QJsonValue status = QJsonValue::Null;
    QJsonArray players;
    if (state.lastStatus) {
        status = QJsonObject{
            {QStringLiteral("name"), Json(state.lastStatus->reportedName)},
            {QStringLiteral("map"), Json(state.lastStatus->mapName)},
            {QStringLiteral("players"), state.lastStatus->playerCount},
            {QStringLiteral("maxPlayers"), state.lastStatus->maxPlayers},
            {QStringLiteral("timeLeft"), Json(state.lastStatus->timeOnMap)},
        };
        for (const PlayerSlot& player : state.players) {
            players.append(QJsonObject{{QStringLiteral("id"), Json(player.id)},
                                       {QStringLiteral("nick"), Json(player.nick)},
                                       {QStringLiteral("team"), Json(player.team)}});
        }
    }
    const std::string body = Bytes({
        {QStringLiteral("event"), QString::fromLatin1(EventName(event.kind))},
        {QStringLiteral("time"), Json(UtcTimeText(facts.now, UtcForm::Seconds))},
        {QStringLiteral("server"),
         QJsonObject{
             {QStringLiteral("name"), Json(facts.server.name)},
             {QStringLiteral("host"), Json(facts.server.host)},
             {QStringLiteral("port"), facts.server.port},
         }},
        {QStringLiteral("state"), QString::fromLatin1(StateName(state.shown))},
        {QStringLiteral("title"), Json(text.title)},
        {QStringLiteral("text"), Json(text.body)},
        {QStringLiteral("nicks"), nicks},
        {QStringLiteral("status"), status},
        {QStringLiteral("players"), players},
        {QStringLiteral("problem"),
         state.lastProblem.empty() ? QJsonValue(QJsonValue::Null) : Json(state.lastProblem)},
    });
    return Signed(body, secret);
}

namespace {

QJsonValue JsonOrNull(const Text& text) {
    return text.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(Json(text));
}

}  // namespace

// Unlike an event's request, this one has no server state, status or player list. Details that
// don't apply are sent as null rather than left out, so the keys are the same for every report
// kind.
OutgoingRequest WebhookRequest(const AdminReport& report, const EventText& text,
                               const ServerFacts& facts, const std::optional<Secret>& secret) {
    const std::string body = Bytes({
        {QStringLiteral("event"), QString::fromLatin1(ReportName(report.kind))},
        {QStringLiteral("time"), Json(UtcTimeText(facts.now, UtcForm::Seconds))},
        {QStringLiteral("server"),
         QJsonObject{
             {QStringLiteral("name"), Json(facts.server.name)},
             {QStringLiteral("host"), Json(facts.server.host)},
             {QStringLiteral("port"), facts.server.port},
         }},
        {QStringLiteral("title"), Json(text.title)},
        {QStringLiteral("text"), Json(text.body)},
        {QStringLiteral("nick"), JsonOrNull(report.nick)},
        {QStringLiteral("address"), JsonOrNull(report.address)},
        {QStringLiteral("ban"), report.banId == 0 ? QJsonValue(QJsonValue::Null)
                                                  : QJsonValue(static_cast<qint64>(report.banId))},
        {QStringLiteral("from"), JsonOrNull(report.fromServer)},
        {QStringLiteral("why"), JsonOrNull(report.why)},
        {QStringLiteral("rule"), JsonOrNull(report.rule)},
    });
    return Signed(body, secret);
}

// The URL is registered once, and each send uses the endpoint it gave. The transport is held by
// reference, so it must outlive this object.
WebhookDestination::WebhookDestination(const DestinationConfig& config, Transport& transport)
    : m_secret(config.secret),
      m_transport(transport),
      m_endpoint(transport.addEndpoint(config.url, nullptr)) {}

void WebhookDestination::tell(const WatchEvent& event, const EventText& text,
                              const ServerFacts& facts) {
    m_transport.send(m_endpoint, AlertDelivery(WebhookRequest(event, text, facts, m_secret)));
}

void WebhookDestination::report(const AdminReport& report, const EventText& text,
                                const ServerFacts& facts) {
    m_transport.send(m_endpoint, AlertDelivery(WebhookRequest(report, text, facts, m_secret)));
}

// Needs no server facts, only a text and a time, but goes through Signed like the rest, so a
// receiver can try out its signature check.
void WebhookDestination::test(const EventText& text, std::chrono::system_clock::time_point now) {
    const std::string body = Bytes({
        {QStringLiteral("event"), QStringLiteral("test")},
        {QStringLiteral("time"), Json(UtcTimeText(now, UtcForm::Seconds))},
        {QStringLiteral("title"), Json(text.title)},
        {QStringLiteral("text"), Json(text.body)},
    });
    m_transport.send(m_endpoint, AlertDelivery(Signed(body, m_secret)));
}
