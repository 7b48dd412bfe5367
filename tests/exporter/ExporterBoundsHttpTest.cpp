// The exporter's bounds over real connections on 127.0.0.1, one row each: a
// body, a long header, a long query, slow clients, an accept that fails.
// (A second exporter on the same port: ExporterProgram.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "exporter/Exporter.h"
#include "exporter/HttpServer.h"
#include "exporter/RawConnection.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// An exporter serving on a free port of 127.0.0.1, held to `bounds`; what
// serve() gave is in ended() once it has ended.
class BoundedExporter {
public:
    BoundedExporter(int maxConcurrentProbes, const ServingBounds& bounds, Prober prober)
        : m_exporter({.timeouts = {},
                      .maxConcurrentProbes = maxConcurrentProbes,
                      .playerMetrics = false,
                      .targets = {}},
                     std::move(prober)),
          m_server(m_exporter, maxConcurrentProbes, {}, bounds) {
        m_port = m_server.bind({.host = "127.0.0.1", .port = 0});
        m_served = std::async(std::launch::async, [this] { return m_server.serve(); });
        while (!m_server.running()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~BoundedExporter() {
        if (m_served.valid()) {
            m_server.stop();
            m_served.wait();
        }
    }
    BoundedExporter(const BoundedExporter&) = delete;
    BoundedExporter& operator=(const BoundedExporter&) = delete;

    int port() const { return m_port; }
    HttpServer& server() { return m_server; }

    httplib::Result get(const std::string& path, std::chrono::milliseconds wait = 30s) const {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(wait);
        return client.Get(path);
    }

    // What serve() gave, waiting at most `wait` for it to end.
    std::optional<std::optional<std::string>> ended(std::chrono::milliseconds wait) {
        if (m_served.wait_for(wait) != std::future_status::ready) {
            return std::nullopt;
        }
        return m_served.get();
    }

private:
    Exporter m_exporter;
    HttpServer m_server;
    int m_port = 0;
    std::future<std::optional<std::string>> m_served;
};

QueryResult Unanswered(const ServerAddress&, std::chrono::milliseconds) {
    QueryResult result;
    result.outcome = {QueryFailure::NoAnswer, "no answer"};
    return result;
}

// The status line and what follows, as a client that sent `request` gets it.
std::string Sent(int port, const std::string& request, bool& closed) {
    RawConnection connection(port);
    EXPECT_TRUE(connection.connected());
    connection.send(request);
    return connection.receiveUntilClosed(10s, closed);
}

struct BoundCase {
    const char* why;
    std::string request;
    const char* statusLine;
};

TEST(ExporterBounds, EachBoundRefusesWithItsStatusAndReadsNoBody) {
    BoundedExporter exporter(2, {}, Unanswered);
    const std::string scrape = "/probe?target=127.0.0.1:26001";
    const std::vector<BoundCase> cases = {
        {"a POST with a body",
         "POST " + scrape + " HTTP/1.1\r\nHost: h\r\nContent-Length: 11\r\n\r\nhello world",
         "HTTP/1.1 405 "},
        {"a POST that announces 100 MiB and sends none of it: answered at once, not read",
         "POST /metrics HTTP/1.1\r\nHost: h\r\nContent-Length: 104857600\r\n\r\n", "HTTP/1.1 405 "},
        {"a POST that asks whether to send its body",
         "POST /metrics HTTP/1.1\r\nHost: h\r\nContent-Length: 5000\r\nExpect: "
         "100-continue\r\n\r\n",
         "HTTP/1.1 405 "},
        {"a DELETE", "DELETE /metrics HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 405 "},
        {"a GET that announces a body it never sends",
         "GET /metrics HTTP/1.1\r\nHost: h\r\nContent-Length: 104857600\r\n\r\n", "HTTP/1.1 413 "},
        {"a GET with a chunked body",
         "GET /metrics HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: "
         "chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         "HTTP/1.1 413 "},
        {"a long header line",
         "GET /metrics HTTP/1.1\r\nHost: h\r\nX-Long: " + std::string(3000, 'h') + "\r\n\r\n",
         "HTTP/1.1 431 "},
        {"many header lines",
         "GET /metrics HTTP/1.1\r\nHost: h\r\n" +
             [] {
                 std::string lines;
                 for (int i = 0; i < 100; ++i) {
                     lines += "X-Line-" + std::to_string(i) + ": " + std::string(100, 'l') + "\r\n";
                 }
                 return lines;
             }() +
             "\r\n",
         "HTTP/1.1 431 "},
        {"a long query",
         "GET " + scrape + "&" + std::string(1500, 'q') + " HTTP/1.1\r\nHost: h\r\n\r\n",
         "HTTP/1.1 414 "},
        {"a scrape within every bound", "GET " + scrape + " HTTP/1.1\r\nHost: h\r\n\r\n",
         "HTTP/1.1 200 "},
    };
    for (const BoundCase& c : cases) {
        bool closed = false;
        const std::string answer = Sent(exporter.port(), c.request, closed);
        EXPECT_THAT(answer, StartsWith(c.statusLine)) << c.why;
        EXPECT_TRUE(closed) << c.why << ": the connection was not closed";
    }
    const httplib::Result metrics = exporter.get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->status, 200) << "the refusals left the exporter serving";
}

// Probes that wait fill every probe place, and twice as many clients are
// slow to send their request; /metrics and /-/healthy still answer, well
// before any of those ends, and a further probe gets its 503 at once.
TEST(ExporterBounds, SlowClientsAndFullProbePlacesDoNotStallAScrape) {
    constexpr int kPlaces = 2;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> waiting{0};
    // The I/O time-out is far longer than the test waits for any answer.
    BoundedExporter exporter(
        kPlaces, {.ioTimeout = 60s},
        [&, released](const ServerAddress& server, std::chrono::milliseconds timeout) {
            ++waiting;
            released.wait();
            return Unanswered(server, timeout);
        });
    std::vector<std::future<httplib::Result>> probes;
    for (int i = 0; i < kPlaces; ++i) {
        probes.push_back(std::async(std::launch::async, [&exporter] {
            return exporter.get("/probe?target=127.0.0.1:26001");
        }));
    }
    while (waiting < kPlaces) {
        std::this_thread::sleep_for(1ms);
    }
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 2 * kPlaces; ++i) {
        slow.push_back(std::make_unique<RawConnection>(exporter.port()));
        ASSERT_TRUE(slow.back()->connected());
        slow.back()->send("GET /metrics HTTP/1.1\r\nHost: ");
    }

    for (const char* path : {"/metrics", "/-/healthy", "/probe?target=127.0.0.1:26001"}) {
        const httplib::Result answer = exporter.get(path, 5s);
        ASSERT_TRUE(answer) << path << " was not answered while the workers were held";
        EXPECT_EQ(answer->status, std::string(path).starts_with("/probe") ? 503 : 200) << path;
    }
    release.set_value();
    for (auto& probe : probes) {
        const httplib::Result answer = probe.get();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
    }
}

// A client that sends part of its request, or nothing, is cut after the
// time-out and holds no worker longer.
TEST(ExporterBounds, ASlowClientIsCutAfterTheTimeOut) {
    BoundedExporter exporter(1, {.ioTimeout = 200ms}, Unanswered);
    for (const char* sent : {"GET /metrics HTTP/1.1\r\nHost: ", "G", ""}) {
        RawConnection connection(exporter.port());
        ASSERT_TRUE(connection.connected());
        connection.send(sent);
        bool closed = false;
        connection.receiveUntilClosed(10s, closed);
        EXPECT_TRUE(closed) << "a client that sent '" << sent << "' was kept";
    }
}

// A reload as curl sends it without -d: a POST with neither Content-Length
// nor Transfer-Encoding, which has no body. It is answered at once, not after
// the I/O time-out spent waiting for a body that never comes.
TEST(ExporterBounds, AReloadWithoutABodyLengthIsAnsweredAtOnce) {
    BoundedExporter exporter(1, {.ioTimeout = 60s}, Unanswered);
    for (const char* head :
         {"POST /-/reload HTTP/1.1\r\nHost: h\r\n\r\n", "PUT /-/reload HTTP/1.0\r\n\r\n"}) {
        RawConnection connection(exporter.port());
        ASSERT_TRUE(connection.connected());
        connection.send(head);
        bool closed = false;
        const std::string answer = connection.receiveUntilClosed(20s, closed);
        EXPECT_TRUE(closed) << head;
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 200")) << head;
        EXPECT_THAT(answer, HasSubstr("no --targets file")) << head;
    }
}

struct HeadCase {
    const char* why;
    std::string step;  // sent again and again
    int steps;
    std::chrono::milliseconds pause;  // between two steps
};

// A request's head comes whole within the I/O time-out and within its size
// bound, or the connection is dropped: a client that sends a byte at a time
// (each read waits less than the time-out) and one that sends header lines
// without end are cut long before they are done.
TEST(ExporterBounds, ARequestHeadIsBoundedInTimeAndInSize) {
    BoundedExporter exporter(1, {.ioTimeout = 500ms}, Unanswered);
    const std::vector<HeadCase> cases = {
        {"a byte every 100 ms", "G", 100, 100ms},
        {"20 MB of header lines", "X-Line: " + std::string(1000, 'l') + "\r\n", 20000, 0ms},
    };
    for (const HeadCase& c : cases) {
        RawConnection connection(exporter.port());
        ASSERT_TRUE(connection.connected());
        std::atomic<bool> stop{false};
        std::atomic<int> sent{0};
        std::thread sending([&] {
            connection.send("GET /metrics HTTP/1.1\r\nHost: h\r\n");
            for (; sent < c.steps && !stop; ++sent) {
                if (!connection.send(c.step)) {
                    break;
                }
                std::this_thread::sleep_for(c.pause);
            }
        });
        bool closed = false;
        connection.receiveUntilClosed(30s, closed);
        stop = true;
        sending.join();
        EXPECT_TRUE(closed) << c.why << ": the connection was kept";
        EXPECT_LT(sent.load(), c.steps) << c.why << ": the whole of it was taken";
    }
}

// An accept fails with an error that may pass: the exporter says so, starts
// the library's loop again on the same listening socket and serves on.
TEST(ExporterBounds, AnAcceptThatMayPassIsTriedAgain) {
    BoundedExporter exporter(1, {}, Unanswered);
    exporter.server().failNextAcceptForTesting();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        const httplib::Result answer = exporter.get("/-/healthy", 10s);
        ASSERT_TRUE(answer) << "request " << i << " was not served";
        EXPECT_EQ(answer->status, 200);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_THAT(said, HasSubstr("trying again"));
    EXPECT_FALSE(exporter.ended(0ms)) << "serve() ended";
}

// The listening socket breaks: serve() ends with the reason, which the
// program prints before it exits with 69.
TEST(ExporterBounds, AnAcceptThatCannotPassEndsServingWithItsReason) {
    BoundedExporter exporter(1, {}, Unanswered);
    ASSERT_TRUE(exporter.get("/-/healthy"));
    exporter.server().breakListeningForTesting();
    const auto ended = exporter.ended(10s);
    ASSERT_TRUE(ended) << "serve() did not end";
    ASSERT_TRUE(ended->has_value()) << "serve() ended as if stopped";
    EXPECT_THAT(**ended, HasSubstr("accepting connections failed"));
}

}  // namespace
