#include "exporter/HttpServer.h"

#include <httplib.h>

#include <charconv>
#include <mutex>
#include <thread>
#include <vector>

#include "base/Failure.h"
#include "exporter/AcceptLoop.h"
#include "exporter/BasicAuth.h"
#include "exporter/ConnectionIo.h"
#include "exporter/Exporter.h"
#include "exporter/HeadDeadline.h"
#include "exporter/HttpsServer.h"
#include "exporter/ListenBacklog.h"
#include "exporter/OperationsEndpoints.h"
#include "exporter/PasswordHash.h"
#include "logfmt/Log.h"

namespace {

// Workers beyond the probe bound, for /metrics, the landing page and refusals.
constexpr int kSpareWorkers = 4;

// The library makes a task queue for each run of its accept loop and waits
// for all its connections when the run ends. This one hands the connections
// to one pool for the whole serve(), so that a new run after a failed accept
// starts at once and the connections of the old one go on.
class SharedPool : public httplib::TaskQueue {
public:
    explicit SharedPool(httplib::ThreadPool& pool) : m_pool(pool) {}
    void enqueue(std::function<void()> job) override {
        // The library queues a connection as soon as it accepted it.
        m_pool.enqueue([job = std::move(job), accepted = std::chrono::steady_clock::now()] {
            HeadDeadlines::Serve(job, accepted);
        });
    }
    void shutdown() override {}

private:
    httplib::ThreadPool& m_pool;
};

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
    explicit Impl(MadeServer madeServer) : made(std::move(madeServer)) {}

    // An SSLServer where the web configuration asks for TLS (HttpsServer.h).
    MadeServer made;
    httplib::Server& server = *made.server;
    // The users of the web configuration; nothing when it names none.
    std::unique_ptr<BasicAuth> auth;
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

HttpServer::HttpServer(Exporter& exporter, int maxConcurrentProbes, const WebConfig& web,
                       const ServingBounds& bounds)
    : m_impl(std::make_unique<Impl>(MakeHttpServer(web, bounds))) {
    httplib::Server& server = m_impl->server;
    if (!web.users.empty()) {
        m_impl->auth = std::make_unique<BasicAuth>(web.users, BcryptMatches);
    }
    // Probes hold at most maxConcurrentProbes workers; twice as many are for
    // connections slow to send their request, until the I/O time-out ends
    // them, so that /metrics is still answered meanwhile.
    m_impl->workers = static_cast<std::size_t>(3 * maxConcurrentProbes + kSpareWorkers);
    server.new_task_queue = [impl = m_impl.get()] { return new SharedPool(*impl->pool); };
    // A kept-alive connection would hold a worker between Prometheus' scrapes;
    // one request per connection keeps every worker free for the next scrape.
    server.set_keep_alive_max_count(1);
    // Bounds on every connection and request (RequestBounds.h), and then,
    // for a request within them, the password.
    HoldToBounds(server, bounds, m_impl->auth ? BasicAuthCheck(*m_impl->auth) : PreRoutingHandler{},
                 ReloadTargets(exporter));
    server.set_socket_options([impl = m_impl.get()](socket_t socket) {
        OwnListeningPort(socket);
        impl->listening = socket;
    });
    server.Get("/probe", [&exporter](const httplib::Request& request, httplib::Response& response) {
        std::optional<std::string> target;
        if (request.has_param("target")) {
            target = request.get_param_value("target");
        }
        const std::string scrapeTimeout =
            request.get_header_value("X-Prometheus-Scrape-Timeout-Seconds");
        // debug=true, as the blackbox exporter takes it: an account of the
        // probe in plain text instead of its metrics.
        if (request.get_param_value("debug") == "true") {
            Answer(response, exporter.debugProbe(target, scrapeTimeout));
            return;
        }
        Answer(response, exporter.probe(target, scrapeTimeout));
    });
    server.Get("/metrics", [&exporter](const httplib::Request&, httplib::Response& response) {
        Answer(response, exporter.metrics());
    });
    server.Get("/", [&exporter](const httplib::Request&, httplib::Response& response) {
        Answer(response, exporter.landingPage());
    });
    // /-/healthy, /-/ready, /-/reload and /sd.
    ServeOperations(server, exporter);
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
    impl.spare = DuplicateListeningSocket(impl.made.listeningSocket());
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
                impl.made.adoptListeningSocket(impl.spare);
                impl.spare = DuplicateListeningSocket(impl.spare);
                return true;
            },
        .pause = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
        .log = [](const std::string& line) { Log(LogLevel::Warn, line); },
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
    BreakListeningSocket(m_impl->made.listeningSocket());
}

void HttpServer::failNextAcceptForTesting() {
    const std::lock_guard lock(m_impl->stopping);
    // The library may be waiting in accept on the old descriptor: it stays
    // open until the end, and the next accept after that is the failing one.
    m_impl->setAside.push_back(m_impl->made.listeningSocket());
    m_impl->made.adoptListeningSocket(SocketWhoseAcceptFails());
}
