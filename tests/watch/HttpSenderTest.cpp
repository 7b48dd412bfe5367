// The sender against local endpoints on 127.0.0.1: Discord's status card
// posted once and edited in place, posted anew when deleted, its id kept in
// the state file; a 429 waited out; an endpoint that is down delays no other.
#include <gtest/gtest.h>

#include <QSslConfiguration>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "support/WorkingFolder.h"
#include "watch/DiscordDestination.h"
#include "watch/HttpSender.h"
#include "watch/Messages.h"
#include "watch/SenderApplication.h"
#include "watch/TestCa.h"
#include "webhookstandin/FakeEndpoint.h"

namespace {

using namespace std::chrono_literals;

// Only a failing test waits this long.
constexpr auto kArrives = 10s;

RedactedUrl Url(const std::string& url, EndpointRole role) {
    std::string problem;
    std::optional<RedactedUrl> made = RedactedUrl::Make(url, role, problem);
    EXPECT_TRUE(made) << problem;
    return *made;
}

Logger Quiet() {
    return [](LogLevel, const std::string&, const std::vector<LogField>&) {};
}

// Whether the requests queued or under way come down to `left` (the
// answers are taken on the sender's thread, after the endpoint saw them).
bool Settles(const HttpSender& sender, std::size_t left = 0) {
    // Measured on the steady clock, so a change of the system's time neither shortens nor
    // stretches the wait.
    const auto end = std::chrono::steady_clock::now() + kArrives;
    while (sender.pending() != left && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(10ms);
    }
    // Reads the count once more, so that running out of time is told apart from reaching the
    // number wanted.
    return sender.pending() == left;
}

const std::vector<ServerAddress> kServers = {{.host = "10.0.0.7", .port = 26001, .name = "A"}};

// An empty caFile leaves the system's store alone to judge certificates. The 5 s timeout is
// shorter than kArrives, so a request that hangs can end before a test gives up on it.
HttpSender::Settings Settings(const std::string& caFile = {}) {
    return {.caFile = caFile, .requestTimeout = 5000ms};
}

DestinationConfig DiscordAt(const FakeEndpoint& endpoint) {
    return {.kind = "discord",
            .url = Url(endpoint.url("/api/webhooks/1/T0k"), EndpointRole::DiscordWebhook),
            .secret = std::nullopt};
}

// Server A in the state `shown`, with `players` of 16.
WatchedServer Shown(WatchShown shown, int players) {
    WatchedServer state;
    state.shown = shown;
    ServerStatus status;
    status.playerCount = players;
    status.maxPlayers = 16;
    state.lastStatus = status;
    return state;
}

void Poll(DiscordDestination& discord, const WatchedServer& state) {
    discord.polled(0, {kServers[0], state, {}, std::nullopt});
}

std::string Card(const WatchedServer& state) {
    return DiscordCard({kServers[0], state, {}, std::nullopt});
}

TEST(HttpSender, TheCardIsPostedOnceEditedInPlaceAndPostedAnewWhenDeleted) {
    Application();
    WorkingFolder folder;
    std::atomic<bool> deleted{false};
    // The handler names the endpoint it is being passed to. That works because it runs when a
    // request comes in, by which time the endpoint is constructed.
    FakeEndpoint endpoint([&](const FakeEndpoint::Request& request, int) -> FakeEndpoint::Answer {
        if (request.method == "PATCH" && deleted) {
            // Cleared on first use, so a single edit meets the 404 and later ones are answered as
            // usual.
            deleted = false;
            return {404, R"({"message":"Unknown Message","code":10008})"};
        }
        return endpoint.usual(request);
    });
    {
        // Made before the sender, and so gone after its thread.
        std::optional<DiscordDestination> discord;
        HttpSender sender(Settings(), Quiet());
        // The destination needs a sender to register with, so it is built second, inside the
        // optional declared first. Destruction follows the declarations: the sender goes first,
        // while the listener it calls still exists.
        discord.emplace(DiscordAt(endpoint), sender,
                        DiscordDestination::Cards{.servers = kServers, .idsPath = "cards"},
                        Quiet());
        Poll(*discord, Shown(WatchShown::Answering, 1));
        ASSERT_TRUE(endpoint.waitFor(1, kArrives));
        // The endpoint having seen the request is not enough. The id is learnt when the answer is
        // handled, and until then a poll would find a post under way and send nothing.
        ASSERT_TRUE(Settles(sender));
        // Must cause no request. If it did, there would be five in the end and the count of 4
        // below would fail.
        Poll(*discord, Shown(WatchShown::Answering, 1));
        Poll(*discord, Shown(WatchShown::Down, 2));
        ASSERT_TRUE(endpoint.waitFor(2, kArrives));
        ASSERT_TRUE(Settles(sender));
        deleted = true;
        Poll(*discord, Shown(WatchShown::Answering, 3));
        // One poll makes two requests: the edit answered with 404 is the third, and the post that
        // replaces it the fourth.
        ASSERT_TRUE(endpoint.waitFor(4, kArrives));
        ASSERT_TRUE(Settles(sender));
    }
    const std::vector<FakeEndpoint::Request> requests = endpoint.requests();
    ASSERT_EQ(requests.size(), 4u);
    const std::pair<const char*, const char*> expected[] = {
        {"POST", "/api/webhooks/1/T0k?wait=true"},
        {"PATCH", "/api/webhooks/1/T0k/messages/55"},
        {"PATCH", "/api/webhooks/1/T0k/messages/55"},
        {"POST", "/api/webhooks/1/T0k?wait=true"},
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, expected[i].first) << i;
        EXPECT_EQ(requests[i].path, expected[i].second) << i;
    }
    EXPECT_EQ(requests[1].body, Card(Shown(WatchShown::Down, 2)))
        << "the same card again is no edit";
    EXPECT_EQ(requests[3].body, Card(Shown(WatchShown::Answering, 3)))
        << "the deleted card, posted anew";
    // The first post was given 55, as the edits' paths show, and the one after the deletion 56.
    EXPECT_EQ(WorkingFolder::read("cards"), "10.0.0.7:26001\t56\n")
        << "the new card's id, for the next start; no token";

    // A restart edits the card it knows.
    std::optional<DiscordDestination> discord;
    // Declared after the optional for the same reason as in the block above, so that its thread
    // ends before the destination does.
    HttpSender again(Settings(), Quiet());
    discord.emplace(DiscordAt(endpoint), again,
                    DiscordDestination::Cards{.servers = kServers, .idsPath = "cards"}, Quiet());
    Poll(*discord, Shown(WatchShown::Answering, 4));
    ASSERT_TRUE(endpoint.waitFor(5, kArrives));
    // The fifth request overall, as the endpoint has kept the four from before the restart.
    EXPECT_EQ(endpoint.requests()[4].path, "/api/webhooks/1/T0k/messages/56");
}

TEST(HttpSender, A429IsWaitedOutAndAnEndpointThatIsDownDelaysNoOther) {
    Application();
    // The handler's count starts at 1, so the first try is refused for 0.2 s and the next is
    // taken.
    FakeEndpoint limited([](const FakeEndpoint::Request&, int nth) -> FakeEndpoint::Answer {
        if (nth == 1) {
            return {429, R"({"message":"You are being rate limited.","retry_after":0.2})"};
        }
        return {204, {}};
    });
    int closedPort = 0;
    {
        // An endpoint opened just to learn a port. It is gone at the end of the block, so
        // connecting to that port should be refused.
        const FakeEndpoint gone;
        closedPort = gone.port();
    }
    FakeEndpoint ntfy;
    std::vector<std::string> logged;
    // Log calls come from the sender's thread while the test reads the list on its own.
    std::mutex loggedMutex;
    HttpSender sender(
        Settings(), [&](LogLevel, const std::string& message, const std::vector<LogField>& fields) {
            const std::lock_guard lock(loggedMutex);
            logged.push_back(message + " " + fields.front().value);
        });
    for (const RedactedUrl& url :
         {Url(limited.url("/api/webhooks/1/T0k"), EndpointRole::DiscordWebhook),
          Url("http://127.0.0.1:" + std::to_string(closedPort) + "/down", EndpointRole::Webhook),
          Url(ntfy.url("/topic"), EndpointRole::NtfyTopic)}) {
        // Endpoints are numbered in the order they are added: 0 is the limited one, 1 the closed
        // port, 2 the ntfy topic. No listener is given, as these alerts have nobody to report to.
        sender.addEndpoint(url, nullptr);
    }
    const auto alert = [](const char* body) {
        return AlertDelivery({.method = "POST", .headers = {}, .body = body});
    };
    // The request bound to fail is sent first, so a sender that worked through one queue for all
    // endpoints would keep the others waiting behind it.
    sender.send(1, alert("to nowhere"));
    sender.send(0, alert("down"));
    sender.send(2, alert("down"));
    ASSERT_TRUE(ntfy.waitFor(1, kArrives)) << "the endpoint that is down holds up no other";
    ASSERT_TRUE(limited.waitFor(2, kArrives));
    const std::vector<FakeEndpoint::Request> tries = limited.requests();
    EXPECT_EQ(tries[1].body, "down");
    // A lower bound alone: a slow machine may make the retry later, but it must not come sooner
    // than asked.
    EXPECT_GE(tries[1].at - tries[0].at, 200ms) << "retry_after waited out";
    // One request stays pending because an unreachable endpoint is retried, not dropped.
    EXPECT_TRUE(Settles(sender, 1)) << "the alert to nowhere waits for its next try";
    // Declared after the sender and so released before it is destroyed, whose thread may still
    // need this mutex to log.
    const std::lock_guard lock(loggedMutex);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front().find("T0k"), std::string::npos) << "no token in the log";
}

// Hears what became of each request.
struct Outcomes : DeliveryListener {
    void taken(const Delivery&, const std::string& answer) override {
        const std::lock_guard lock(mutex);
        // Keeps the size and not the text, since the bound on what was read is what the test asks
        // about.
        answers.push_back(answer.size());
    }
    void refused(const Delivery&, int status) override {
        const std::lock_guard lock(mutex);
        refusals.push_back(status);
    }
    // Guards both lists, which the sender's thread fills and the test's thread reads.
    std::mutex mutex;
    std::vector<std::size_t> answers;
    std::vector<int> refusals;
};

TEST(HttpSender, AnAnswerThatNeverEndsIsReadToItsBoundAndTheRequestCountsAsTaken) {
    Application();
    // 200, and then a body that goes on for as long as anyone reads it.
    httplib::Server endless;
    std::atomic<int> asked{0};
    endless.Post(R"(/.*)", [&](const httplib::Request&, httplib::Response& out) {
        ++asked;
        out.status = 200;
        // The provider never tells the sink that it is done, so the body has no end. It stops when
        // a write fails, which happens once the reader has closed the connection.
        out.set_chunked_content_provider("application/json",
                                         [](std::size_t, httplib::DataSink& sink) {
                                             const std::string chunk(64 * 1024, 'x');
                                             return sink.write(chunk.data(), chunk.size());
                                         });
    });
    // Binding apart from listening gives the port before the serving thread starts, with the
    // system choosing a free one.
    const int port = endless.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { endless.listen_after_bind(); });
    // Waits until the server runs, so that the request finds it listening and the later stop() has
    // a loop to end.
    while (!endless.is_running()) {
        std::this_thread::sleep_for(1ms);
    }
    Outcomes outcomes;
    {
        // The inner block ends the sender before the server is stopped, while the outcomes
        // declared outside it are still there to be reported to.
        HttpSender sender(Settings(), Quiet());
        sender.addEndpoint(
            Url("http://127.0.0.1:" + std::to_string(port) + "/hook", EndpointRole::Webhook),
            &outcomes);
        sender.send(0, AlertDelivery({.method = "POST", .headers = {}, .body = "down"}));
        const auto end = std::chrono::steady_clock::now() + kArrives;
        // Waits for the request to be seen first, so that an empty queue afterwards means it was
        // finished.
        while (asked == 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(Settles(sender)) << "not stuck reading";
    }
    endless.stop();
    // Comes before the checks because a failing ASSERT returns from the test, and destroying a
    // thread that has not been joined ends the whole program.
    serving.join();
    const std::lock_guard lock(outcomes.mutex);
    ASSERT_EQ(outcomes.answers.size(), 1u);
    // The answer handed on is cut at 64 × 1024 = 65536 bytes, though each chunk alone is that long
    // and they keep coming.
    EXPECT_LE(outcomes.answers[0], 64u * 1024);
}

TEST(HttpSender, CertificatesAreCheckedAgainstTheSystemsStoreAndTheCaFile) {
    Application();
    WorkingFolder folder;
    // Made after the working folder, where ca.pem and server.ext are looked for below.
    const FakeEndpoint::Tls tls = MakeTestCa();
    FakeEndpoint endpoint({}, tls);
    EXPECT_EQ(HttpSender::ProblemOfCaFile(folder.path() + "/ca.pem"), std::nullopt);
    EXPECT_NE(HttpSender::ProblemOfCaFile(folder.path() + "/server.ext"), std::nullopt)
        << "no certificate in it";
    // The file's CA joins the system's store rather than taking its place: a
    // private receiver beside Discord's own, which chains to a public root.
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    ASSERT_FALSE(system.isEmpty()) << "Debian's ca-certificates";
    const QList<QSslCertificate> trusted =
        HttpSender::TrustedCertificates(folder.path() + "/ca.pem");
    // One more than the system has: the test CA is added, and the check below makes sure that no
    // root was lost in exchange.
    EXPECT_EQ(trusted.size(), system.size() + 1);
    EXPECT_TRUE(std::all_of(system.begin(), system.end(),
                            [&](const QSslCertificate& root) { return trusted.contains(root); }));
    struct Case {
        std::string caFile;
        bool delivered;
        const char* why;
    };
    const Case cases[] = {
        {"", false, "the test CA is in no system's store"},
        {folder.path() + "/ca.pem", true, "trusted with --ca-file"},
    };
    for (const Case& c : cases) {
        // Counted in the log callback on the sender's thread and watched from the test's, hence
        // atomic.
        std::atomic<int> retries{0};
        std::atomic<int> hints{0};
        std::mutex loggedMutex;
        std::string logged;
        HttpSender sender(Settings(c.caFile), [&](LogLevel, const std::string& message,
                                                  const std::vector<LogField>& fields) {
            const std::lock_guard lock(loggedMutex);
            for (const LogField& field : fields) {
                // Fields are joined as key=value, the form the searches below look for.
                logged += field.key + "=" + field.value + " ";
            }
            // The two counters match whole log messages, so rewording either in the sender has to
            // be followed here.
            retries += message == "not delivered, trying again" ? 1 : 0;
            hints += message == "HTTPS to the endpoint failed" ? 1 : 0;
        });
        sender.addEndpoint(Url(endpoint.url("/topic"), EndpointRole::NtfyTopic), nullptr);
        // Both cases share the endpoint, so what counts is whether its total rises by one or
        // stays.
        const std::size_t before = endpoint.requests().size();
        sender.send(0, AlertDelivery({.method = "POST", .headers = {}, .body = "down"}));
        if (c.delivered) {
            EXPECT_TRUE(endpoint.waitFor(before + 1, kArrives)) << c.why;
        } else {
            const auto end = std::chrono::steady_clock::now() + kArrives;
            // Two tries, a second apart: what to check is said after the
            // first only.
            while (retries < 2 && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(10ms);
            }
            EXPECT_GE(retries, 2) << c.why;
            const std::lock_guard lock(loggedMutex);
            // Two tries have failed by now but the advice was logged once, so it is not repeated
            // with each retry.
            EXPECT_EQ(hints, 1) << logged;
            EXPECT_NE(logged.find("check=--ca-file"), std::string::npos) << logged;
            // Qt's own name for the error, which says that the issuer is not among the known
            // authorities and so why --ca-file is the thing to check.
            EXPECT_NE(logged.find("certificate=UnableToGetLocalIssuerCertificate"),
                      std::string::npos)
                << logged;
            EXPECT_NE(logged.find("status=SslHandshakeFailedError"), std::string::npos) << logged;
            EXPECT_EQ(logged.find("/topic"), std::string::npos)
                << "the topic is a secret, whatever Qt's error text says: " << logged;
            // The handshake fails before any HTTP is sent, so the endpoint has not seen the alert
            // or the topic's path.
            EXPECT_EQ(endpoint.requests().size(), before) << c.why;
        }
    }
}

}  // namespace
