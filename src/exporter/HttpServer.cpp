#include "exporter/HttpServer.h"

#include <httplib.h>

#include <charconv>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "base/Failure.h"
#include "exporter/AcceptLoop.h"
#include "exporter/BoundedStream.h"
#include "exporter/ConnectionIo.h"
#include "exporter/Exporter.h"
#include "exporter/ListenBacklog.h"

namespace {

// Workers beyond the probe bound, for /metrics, the landing page and refusals.
constexpr int kSpareWorkers = 4;

// cpp-httplib's server with the listening socket in reach: the accept loop
// (AcceptLoop.h) hands it a fresh descriptor after a failed accept. Each
// connection it takes is read through a BoundedStream.
class ListeningServer : public httplib::Server {
public:
    explicit ListeningServer(const ServingBounds& bounds) : m_bounds(bounds) {}

    socket_t listeningSocket() const { return svr_sock_; }
    void adoptListeningSocket(socket_t socket) { svr_sock_ = socket; }

private:
    // The library's own reads each wait the read time-out anew, and read
    // header lines without end; one request per connection, as with
    // set_keep_alive_max_count(1).
    bool process_and_close_socket(socket_t connection) override {
        bool answered = false;
        {
            BoundedStream stream(connection, m_bounds);
            bool closed = false;
            answered = process_request(stream, true, closed, nullptr);
        }
        CloseConnection(connection);
        return answered;
    }

    const ServingBounds m_bounds;
};

// The library makes a task queue for each run of its accept loop and waits
// for all its connections when the run ends. This one hands the connections
// to one pool for the whole serve(), so that a new run after a failed accept
// starts at once and the connections of the old one go on.
class SharedPool : public httplib::TaskQueue {
public:
    explicit SharedPool(httplib::ThreadPool& pool) : m_pool(pool) {}
    void enqueue(std::function<void()> job) override { m_pool.enqueue(std::move(job)); }
    void shutdown() override {}

private:
    httplib::ThreadPool& m_pool;
};

constexpr char kLandingPage[] =
    "<!DOCTYPE html>\n"
    "<html><head><title>zorbalin-exporter</title></head><body>\n"
    "<h1>zorbalin-exporter</h1>\n"
    "<p>IGI 2 server status for Prometheus.</p>\n"
    "<ul><li><a href=\"probe?target=127.0.0.1:26001\">probe?target=HOST:PORT</a></li>\n"
    "<li><a href=\"metrics\">metrics</a></li></ul>\n"
    "</body></html>\n";

void Answer(httplib::Response& response, const ExporterAnswer& answer) {
    response.status = answer.httpStatus;
    response.set_content(answer.body, answer.contentType.c_str());
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string& problem) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        problem = "'" + text + "' is no HOST:PORT";
        return std::nullopt;
    }
    std::string host = text.substr(0, colon);
    const std::string portText = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        problem = "'" + text + "': an IPv6 address goes in brackets, [::1]:PORT";
        return std::nullopt;
    }
    int port = -1;
    const char* const end = portText.data() + portText.size();
    const auto [stop, error] = std::from_chars(portText.data(), end, port);
    if (portText.empty() || error != std::errc{} || stop != end || port < 0 || port > 65535) {
        problem = "'" + text + "': the port is no number from 0 to 65535";
        return std::nullopt;
    }
    return ListenAddress{.host = host.empty() ? "0.0.0.0" : host, .port = port};
}

struct HttpServer::Impl {
    explicit Impl(const ServingBounds& bounds) : server(bounds) {}

    ListeningServer server;
    // The socket the server made at bind(), kept to widen its backlog.
    socket_t listening = INVALID_SOCKET;
    std::size_t workers = 0;
    // The workers of serve(), shared by every run of the accept loop.
    std::unique_ptr<httplib::ThreadPool> pool;
    // A second descriptor of the listening socket, for the next run of the
    // accept loop after a failed accept.
    socket_t spare = INVALID_SOCKET;
    // The listening socket's descriptors the tests took from the library.
    std::vector<socket_t> setAside;
    std::mutex stopping;
    bool stopped = false;
};

HttpServer::HttpServer(Exporter& exporter, int maxConcurrentProbes, const ServingBounds& bounds)
    : m_impl(std::make_unique<Impl>(bounds)) {
    httplib::Server& server = m_impl->server;
    // Probes hold at most maxConcurrentProbes workers; twice as many are for
    // connections slow to send their request, until the I/O time-out ends
    // them, so that /metrics is still answered meanwhile.
    m_impl->workers = static_cast<std::size_t>(3 * maxConcurrentProbes + kSpareWorkers);
    server.new_task_queue = [impl = m_impl.get()] { return new SharedPool(*impl->pool); };
    // A kept-alive connection would hold a worker between Prometheus' scrapes;
    // one request per connection keeps every worker free for the next scrape.
    server.set_keep_alive_max_count(1);
    // Bounds on every connection and request (RequestBounds.h).
    HoldToBounds(server, bounds);
    server.set_socket_options([impl = m_impl.get()](socket_t socket) {
        OwnListeningPort(socket);
        impl->listening = socket;
    });
    server.Get("/probe", [&exporter](const httplib::Request& request, httplib::Response& response) {
        std::optional<std::string> target;
        if (request.has_param("target")) {
            target = request.get_param_value("target");
        }
        Answer(response, exporter.probe(target, request.get_header_value(
                                                    "X-Prometheus-Scrape-Timeout-Seconds")));
    });
    server.Get("/metrics", [&exporter](const httplib::Request&, httplib::Response& response) {
        Answer(response, exporter.metrics());
    });
    // Whether the exporter serves at all, for a service manager's check.
    server.Get("/-/healthy", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("Healthy\n", "text/plain; charset=utf-8");
    });
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kLandingPage, "text/html; charset=utf-8");
    });
}

HttpServer::~HttpServer() {
    CloseListeningSocket(m_impl->spare);
}

int HttpServer::bind(const ListenAddress& address) {
    httplib::Server& server = m_impl->server;
    if (address.port == 0) {
        const int port = server.bind_to_any_port(address.host);
        if (port <= 0) {
            throw Failure(cp1250::FromUtf8("cannot listen on " + address.host + ": no free port"));
        }
        WidenListenBacklog(m_impl->listening);
        return port;
    }
    if (!server.bind_to_port(address.host, address.port)) {
        throw Failure(cp1250::FromUtf8("cannot listen on " + address.host + ":" +
                                       std::to_string(address.port) +
                                       " (in use, or no such local address)"));
    }
    WidenListenBacklog(m_impl->listening);
    return address.port;
}

std::optional<std::string> HttpServer::serve() {
    Impl& impl = *m_impl;
    impl.pool = std::make_unique<httplib::ThreadPool>(impl.workers);
    impl.spare = DuplicateListeningSocket(impl.server.listeningSocket());
    const std::optional<std::string> failure = RunAcceptLoop({
        .listen = [&impl] { return impl.server.listen_after_bind(); },
        .stopping =
            [&impl] {
                const std::lock_guard lock(impl.stopping);
                return impl.stopped;
            },
        .lastError = LastAcceptError,
        .reopen =
            [&impl] {
                const std::lock_guard lock(impl.stopping);
                if (impl.spare == INVALID_SOCKET) {
                    return false;
                }
                impl.server.adoptListeningSocket(impl.spare);
                impl.spare = DuplicateListeningSocket(impl.spare);
                return true;
            },
        .pause = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
        .log =
            [](const std::string& line) {
                std::fprintf(stderr, "zorbalin-exporter: %s\n", line.c_str());
                std::fflush(stderr);
            },
    });
    impl.pool->shutdown();
    {
        const std::lock_guard lock(impl.stopping);
        CloseListeningSocket(impl.spare);
        impl.spare = INVALID_SOCKET;
        for (const socket_t socket : impl.setAside) {
            CloseListeningSocket(socket);
        }
        impl.setAside.clear();
    }
    return failure;
}

bool HttpServer::running() const {
    return m_impl->server.is_running();
}

void HttpServer::stop() {
    const std::lock_guard lock(m_impl->stopping);
    m_impl->stopped = true;
    m_impl->server.stop();
}

void HttpServer::breakListeningForTesting() {
    BreakListeningSocket(m_impl->server.listeningSocket());
}

void HttpServer::failNextAcceptForTesting() {
    const std::lock_guard lock(m_impl->stopping);
    // The library may be waiting in accept on the old descriptor: it stays
    // open until the end, and the next accept after that is the failing one.
    m_impl->setAside.push_back(m_impl->server.listeningSocket());
    m_impl->server.adoptListeningSocket(SocketWhoseAcceptFails());
}
