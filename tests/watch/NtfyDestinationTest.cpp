// ntfy as a destination: the notification's priority and tags per event, its
// title encoded for HTTP, the token as its bearer, queued for its topic.
#include <gtest/gtest.h>

#include <QByteArray>

#include "watch/EventLog.h"
#include "watch/MessageFixture.h"
#include "watch/NtfyDestination.h"
#include "watch/RecordingTransport.h"

namespace {

// Checks the HTTP request built for ntfy and its way to the transport. NtfyRequest turns an event
// or a report, its title and body and an optional token into method, headers and body; the first
// two tests pin those down. NtfyDestination is then run against a RecordingTransport, which keeps
// what it is given instead of sending it, and its delivery is compared with what NtfyRequest
// builds for the same event.
TEST(NtfyRequest, UrgentForDownWithTheTitleEncodedForHttpAndTheTokenAsBearer) {
    struct Case {
        WatchEventKind kind;
        const char* priority;
        const char* tags;
    };
    // The first tag is common to all, the second tells the kind; ntfy shows tags it knows as
    // emoji. Title and body are the same in each case, so priority and tags can come from the kind
    // alone.
    const Case cases[] = {
        {WatchEventKind::Down, "urgent", "igi2,rotating_light"},
        {WatchEventKind::Back, "default", "igi2,white_check_mark"},
        {WatchEventKind::Watched, "high", "igi2,eyes"},
        {WatchEventKind::Empty, "default", "igi2,zzz"},
    };
    for (const Case& c : cases) {
        const OutgoingRequest request =
            NtfyRequest({.kind = c.kind}, {.title = "Title", .body = "Body"}, std::nullopt);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(Header(request, "Priority"), c.priority) << EventName(c.kind);
        EXPECT_EQ(Header(request, "Tags"), c.tags) << EventName(c.kind);
        // Without a token the header is left out altogether, rather than sent with an empty
        // bearer.
        EXPECT_EQ(Header(request, "Authorization"), "(none)");
    }
    const OutgoingRequest polish = NtfyRequest(
        {.kind = WatchEventKind::Full},
        {.title = PL("Serwer pełny"), .body = PL("Serwer jest pełny.")}, Secret("tk_abc"));
    const std::string title = Header(polish, "Title");
    ASSERT_EQ(title.rfind("=?UTF-8?B?", 0), 0u) << title;
    // The encoded word opens with 10 characters, "=?UTF-8?B?", and closes with 2, "?=", so the
    // base64 between is size() - 12 long. "Serwer pełny" is 13 bytes in UTF-8, which makes 20
    // characters of base64 and a title of 32.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(title.substr(10, title.size() - 12)))
                  .toStdString(),
              "Serwer pełny")
        << "RFC 2047: an HTTP header carries no UTF-8 of its own";
    // The body needs no such encoding: it goes as plain UTF-8, converted from the Windows-1250 it
    // was given in.
    EXPECT_EQ(polish.body, "Serwer jest pełny.");
    EXPECT_EQ(Header(polish, "Authorization"), "Bearer tk_abc");
}

TEST(NtfyRequest, AReportThatNeedsTheOwnerIsHighAndEveryReportIsTaggedAdmin) {
    struct Case {
        AdminReportKind kind;
        const char* priority;
        const char* tags;
    };
    const Case cases[] = {
        {AdminReportKind::NeedsAdministrator, "high", "igi2,admin,warning"},
        {AdminReportKind::PasswordRefused, "high", "igi2,admin,key"},
        {AdminReportKind::BanLifted, "default", "igi2,admin,unlock"},
    };
    for (const Case& c : cases) {
        // AdminReport is spelled out because WatchEvent has a kind as well, and NtfyRequest takes
        // either.
        const OutgoingRequest request =
            NtfyRequest(AdminReport{.kind = c.kind}, {.title = "T", .body = "B"}, Secret("tk"));
        EXPECT_EQ(Header(request, "Priority"), c.priority) << ReportName(c.kind);
        EXPECT_EQ(Header(request, "Tags"), c.tags) << ReportName(c.kind);
        EXPECT_EQ(Header(request, "Authorization"), "Bearer tk");
    }
}

TEST(NtfyDestination, EachEventGoesToItsTopicWithItsToken) {
    std::string problem;
    const DestinationConfig config{
        .kind = "ntfy",
        .url = *RedactedUrl::Make("https://ntfy.sh/my-topic", EndpointRole::NtfyTopic, problem),
        .secret = Secret("tk_abc")};
    RecordingTransport transport;
    // The transport is declared first so that it outlives the destination that queues on it.
    NtfyDestination ntfy(config, transport);
    // Filled by the constructor, before any event. The topic is cut from the URL as shown, since
    // on ntfy.sh whoever knows a topic's name can read it and post to it.
    ASSERT_EQ(transport.shown, std::vector<std::string>{"https://ntfy.sh/…"});
    const WatchedServer state = Answering();
    const ServerFacts facts{kServer, state, kNow, std::nullopt};
    const WatchEvent down{.kind = WatchEventKind::Down};
    ntfy.tell(down, TextOfEvent(down, facts), facts);
    ntfy.polled(0, facts);
    const std::vector<RecordingTransport::Sent> sent = transport.take();
    ASSERT_EQ(sent.size(), 1u) << "an event, and no card for a poll";
    // Built by the same function the destination is held to, so this test covers the passing on,
    // token included; the bytes themselves are covered by the tests above.
    const OutgoingRequest expected = NtfyRequest(down, TextOfEvent(down, facts), Secret("tk_abc"));
    EXPECT_EQ(sent[0].delivery.method, expected.method);
    EXPECT_EQ(sent[0].delivery.headers, expected.headers);
    EXPECT_EQ(sent[0].delivery.body, expected.body);
}

}  // namespace
