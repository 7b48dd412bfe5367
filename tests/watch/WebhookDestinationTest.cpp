// The generic webhook as a destination: a documented JSON body, signed with
// HMAC-SHA256 of its bytes, queued for its URL.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "watch/MessageFixture.h"
#include "watch/RecordingTransport.h"
#include "watch/WebhookDestination.h"

namespace {

using namespace std::chrono_literals;

// The published vector pins the algorithm, the hex form and the prefix. The later checks compare
// the header with WebhookSignature's own result, so they would not notice if that function itself
// were wrong.
TEST(WebhookRequest, ADocumentedBodySignedWithHmacSha256OfItsBytes) {
    // RFC 4231, test case 2.
    EXPECT_EQ(WebhookSignature("what do ya want for nothing?", Secret("Jefe")),
              "sha256=5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");

    WatchedServer state = Answering();
    const ServerFacts facts{kServer, state, kNow, 1s};
    const WatchEvent event{.kind = WatchEventKind::Watched, .nicks = {"*Zorba*_"}};
    // The trailing underscore is needed because `signed` and `unsigned` are keywords.
    const OutgoingRequest signed_ =
        WebhookRequest(event, TextOfEvent(event, facts), facts, Secret("shared"));
    EXPECT_EQ(Header(signed_, "Content-Type"), "application/json");
    // The signature is computed again over the body exactly as it is sent. Signing one
    // serialization and sending another, with other spacing or key order, would fail here.
    EXPECT_EQ(Header(signed_, "X-Zorbalin-Signature"),
              WebhookSignature(signed_.body, Secret("shared")));
    EXPECT_EQ(signed_.body.find("shared"), std::string::npos) << "the secret is never sent";
    const QJsonObject body = Object(signed_.body);
    EXPECT_EQ(Utf8(body[QStringLiteral("event")]), "watched");
    // The time comes from the facts and not from the clock, so it can be compared as a fixed text;
    // the Z marks it as UTC.
    EXPECT_EQ(Utf8(body[QStringLiteral("time")]), "2026-12-15T03:31:51Z");
    EXPECT_EQ(Utf8(body[QStringLiteral("server")][QStringLiteral("name")]), "Serwer Łódź");
    EXPECT_EQ(body[QStringLiteral("server")][QStringLiteral("port")].toInt(), 26005);
    EXPECT_EQ(Utf8(body[QStringLiteral("state")]), "up");
    EXPECT_EQ(Utf8(body[QStringLiteral("nicks")].toArray().first()), "*Zorba*_")
        << "JSON carries the nick as it is";
    EXPECT_EQ(body[QStringLiteral("status")][QStringLiteral("maxPlayers")].toInt(), 16);
    EXPECT_EQ(body[QStringLiteral("players")].toArray().size(), 2);
    // isNull() is true for a JSON null but false for a missing key, so this also checks that
    // `problem` is present when there is none to report.
    EXPECT_TRUE(body[QStringLiteral("problem")].isNull());

    // An empty Secret means no signature header at all, not one made with an empty key.
    const OutgoingRequest unsigned_ = WebhookRequest(event, TextOfEvent(event, facts), facts, {});
    EXPECT_EQ(Header(unsigned_, "X-Zorbalin-Signature"), "(none)");
}

TEST(WebhookRequest, AnAdministrationReportNamesItsBanAndIsSignedAlike) {
    const WatchedServer state = Answering();
    const ServerFacts facts{kServer, state, kNow, 1s};
    const AdminReport report{.kind = AdminReportKind::BanCarried,
                             .nick = "Zorba",
                             .address = "10.1.2.3",
                             .banId = 42,
                             .fromServer = "Alfa"};
    // Reports go through an overload of their own, so the signature has to be checked again here.
    const OutgoingRequest request =
        WebhookRequest(report, TextOfReport(report, facts), facts, Secret("shared"));
    EXPECT_EQ(Header(request, "X-Zorbalin-Signature"),
              WebhookSignature(request.body, Secret("shared")));
    const QJsonObject body = Object(request.body);
    EXPECT_EQ(Utf8(body[QStringLiteral("event")]), "ban_carried");
    EXPECT_EQ(Utf8(body[QStringLiteral("nick")]), "Zorba");
    EXPECT_EQ(Utf8(body[QStringLiteral("address")]), "10.1.2.3");
    // toInteger() reads the id as a 64-bit number, where toInt() would stop at 32 bits.
    EXPECT_EQ(body[QStringLiteral("ban")].toInteger(), 42);
    EXPECT_EQ(Utf8(body[QStringLiteral("from")]), "Alfa");
    EXPECT_TRUE(body[QStringLiteral("why")].isNull());

    // Only the kind is set: fields the report does not fill must appear as null, neither dropped
    // nor sent as empty text or 0.
    const AdminReport refused{.kind = AdminReportKind::PasswordRefused};
    const QJsonObject none =
        Object(WebhookRequest(refused, TextOfReport(refused, facts), facts, {}).body);
    EXPECT_EQ(Utf8(none[QStringLiteral("event")]), "password_refused");
    EXPECT_TRUE(none[QStringLiteral("nick")].isNull());
    EXPECT_TRUE(none[QStringLiteral("ban")].isNull());
}

TEST(WebhookDestination, EachEventGoesToItsUrlSignedWithItsSecret) {
    std::string problem;
    // Make's result is dereferenced unchecked, so the URL has to be one that the Webhook role
    // accepts.
    const DestinationConfig config{.kind = "webhook",
                                   .url = *RedactedUrl::Make("https://example.net/igi2?key=hidden",
                                                             EndpointRole::Webhook, problem),
                                   .secret = Secret("shared")};
    // Declared before the destination, which queues into this same object, so that it outlives it.
    RecordingTransport transport;
    WebhookDestination webhook(config, transport);
    // The destination announces its URL when it is constructed, before any event. Path and query
    // are cut from the shown form, as either may carry a key.
    ASSERT_EQ(transport.shown, std::vector<std::string>{"https://example.net/…"});
    const WatchedServer state = Answering();
    const ServerFacts facts{kServer, state, kNow, std::nullopt};
    const WatchEvent full{.kind = WatchEventKind::Full};
    webhook.tell(full, TextOfEvent(full, facts), facts);
    const std::vector<RecordingTransport::Sent> sent = transport.take();
    ASSERT_EQ(sent.size(), 1u);
    // Building the request a second time gives the same bytes because its time comes from the
    // facts, so whole bodies can be compared.
    EXPECT_EQ(sent[0].delivery.body,
              WebhookRequest(full, TextOfEvent(full, facts), facts, Secret("shared")).body);
    EXPECT_EQ(Header(sent[0].delivery, "X-Zorbalin-Signature"),
              WebhookSignature(sent[0].delivery.body, Secret("shared")));
}

}  // namespace
