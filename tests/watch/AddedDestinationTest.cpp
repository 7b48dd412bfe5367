// A destination of the test's own, added as docs/CONTRIBUTING.md adds one
// ("Adding a destination to zorbalin-watch"): its kind's row, its class and
// its test, all in this file, and nothing of the program's touched. Its
// section is read as strictly as the program's own, and what it tells goes
// to its local endpoint through the one sender, beside another destination.
#include <gtest/gtest.h>

#include <optional>

#include "watch/Destination.h"
#include "watch/HttpSender.h"
#include "watch/Messages.h"
#include "watch/NtfyDestination.h"
#include "watch/SenderApplication.h"
#include "watch/WatchConfig.h"
#include "webhookstandin/FakeEndpoint.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kArrives = 10s;

// Its row, as DestinationKinds() holds the program's: [echo] with a url
// (any https:// one, or this machine's) and an optional key.
const DestinationKind kEcho{
    .section = "echo", .urlKey = "url", .role = EndpointRole::Webhook, .secretKey = "key"};

std::vector<DestinationKind> WithEcho() {
    std::vector<DestinationKind> kinds = DestinationKinds();
    kinds.push_back(kEcho);
    return kinds;
}

// Its class: every event's sentence as plain text, PUT, with the event's
// name and the key in headers of its own.
class EchoDestination : public Destination {
public:
    EchoDestination(const DestinationConfig& config, Transport& transport)
        : m_key(config.secret),
          m_transport(transport),
          m_endpoint(transport.addEndpoint(config.url, nullptr)) {}

    void tell(const WatchEvent& event, const EventText& text, const ServerFacts&) override {
        put(EventName(event.kind), text);
    }
    void report(const AdminReport& report, const EventText& text, const ServerFacts&) override {
        put(ReportName(report.kind), text);
    }

private:
    void put(const char* name, const EventText& text) {
        OutgoingRequest request{
            .method = "PUT", .headers = {{"X-Event", name}}, .body = cp1250::ToUtf8(text.body)};
        if (m_key) {
            request.headers.emplace_back("X-Key", m_key->reveal());
        }
        m_transport.send(m_endpoint, AlertDelivery(std::move(request)));
    }

    std::optional<Secret> m_key;
    Transport& m_transport;
    std::size_t m_endpoint;
};

const std::string kList = "[servers]\nlist = servers.txt\n";

TEST(AddedDestination, ItsSectionIsReadWithTheProgramsOwnAndItsMistakesTold) {
    const ConfigReading good = ParseWatchConfig(
        kList +
            "[ntfy]\ntopic = https://ntfy.sh/t\n[echo]\nurl = https://example.net/in\n"
            "key = k3y\n",
        "watch.conf", WithEcho());
    ASSERT_TRUE(good.config);
    ASSERT_EQ(good.config->destinations.size(), 2u);
    const DestinationConfig& echo = good.config->destinations[1];
    EXPECT_EQ(echo.kind, "echo") << "after the program's own, as its row is";
    EXPECT_EQ(echo.url.shown(), "https://example.net/…");
    ASSERT_TRUE(echo.secret);
    EXPECT_EQ(echo.secret->reveal(), "k3y");

    struct Case {
        std::string content;
        std::vector<DestinationKind> kinds;
        std::string problem;
        const char* why;
    };
    const Case cases[] = {
        {kList + "[echo]\nurl = https://example.net/in\n", DestinationKinds(),
         "watch.conf:3: unknown section [echo] (known: servers, events, admin, register, rules, "
         "discord, ntfy, webhook)",
         "without its row the program knows no such section"},
        {kList + "[echoes]\nurl = https://example.net/in\n", WithEcho(),
         "watch.conf:3: unknown section [echoes] (known: servers, events, admin, register, "
         "rules, discord, ntfy, webhook, echo)",
         "with it, the section is known and listed"},
        {kList + "[echo]\nkey = k3y\n", WithEcho(), "watch.conf: [echo] has a key but no url",
         "a key with nowhere to go"},
        {kList + "[echo]\nurl = ftp://example.net/in\n", WithEcho(),
         "watch.conf:4: the URL must start with https://", "its URL's form is its role's"},
        {kList + "[echo]\nurl = https://example.net/in\nurl = https://example.net/in\n", WithEcho(),
         "watch.conf:5: key 'url' is given twice in [echo]", "as strict as the rest"},
    };
    for (const Case& c : cases) {
        const ConfigReading reading = ParseWatchConfig(c.content, "watch.conf", c.kinds);
        EXPECT_FALSE(reading.config) << c.why;
        ASSERT_EQ(reading.problems.size(), 1u) << c.why;
        EXPECT_EQ(reading.problems[0], c.problem) << c.why;
    }
}

TEST(AddedDestination, WhatItTellsReachesItsEndpointBesideTheOthers) {
    Application();
    FakeEndpoint echoEndpoint;
    FakeEndpoint ntfyEndpoint;
    const ConfigReading reading =
        ParseWatchConfig(kList + "[ntfy]\ntopic = " + ntfyEndpoint.url("/igi2") +
                             "\n[echo]\nurl = " + echoEndpoint.url("/in") + "\nkey = k3y\n",
                         "watch.conf", WithEcho());
    ASSERT_TRUE(reading.config);
    {
        // Made before the sender, and so gone after its thread.
        std::vector<std::unique_ptr<Destination>> destinations;
        HttpSender sender({.caFile = {}, .requestTimeout = 5000ms},
                          [](LogLevel, const std::string&, const std::vector<LogField>&) {});
        // WatchMain's list of kinds, with the stand-in's line.
        for (const DestinationConfig& config : reading.config->destinations) {
            if (config.kind == "ntfy") {
                destinations.push_back(std::make_unique<NtfyDestination>(config, sender));
            } else if (config.kind == "echo") {
                destinations.push_back(std::make_unique<EchoDestination>(config, sender));
            }
        }
        ASSERT_EQ(destinations.size(), 2u);
        const ServerAddress server{.host = "10.0.0.7", .port = 26001, .name = "Alpha"};
        const WatchedServer state;
        const ServerFacts facts{server, state, std::chrono::system_clock::now(), std::nullopt};
        const WatchEvent down{.kind = WatchEventKind::Down};
        for (const std::unique_ptr<Destination>& destination : destinations) {
            destination->tell(down, TextOfEvent(down, facts), facts);
        }
        ASSERT_TRUE(echoEndpoint.waitFor(1, kArrives));
        ASSERT_TRUE(ntfyEndpoint.waitFor(1, kArrives));
    }
    const FakeEndpoint::Request echo = echoEndpoint.requests().front();
    EXPECT_EQ(echo.method, "PUT");
    EXPECT_EQ(echo.path, "/in");
    EXPECT_EQ(echo.body, "Serwer Alpha przestał odpowiadać.");
    EXPECT_EQ(echo.header("X-Event"), "down");
    EXPECT_EQ(echo.header("X-Key"), "k3y");
    EXPECT_EQ(ntfyEndpoint.requests().front().header("Priority"), "urgent")
        << "the program's own destination, told alike";
}

}  // namespace
