#include "exporter/HttpServer.h"

#include <httplib.h>

#include <charconv>

#include "base/Failure.h"
#include "exporter/BasicAuth.h"
#include "exporter/Exporter.h"
#include "exporter/HttpsServer.h"
#include "exporter/ListenBacklog.h"
#include "exporter/OperationsEndpoints.h"
#include "exporter/PasswordHash.h"

namespace {

// Workers beyond the probe bound, for /metrics, the landing page and refusals.
constexpr int kSpareWorkers = 4;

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
    explicit Impl(std::unique_ptr<httplib::Server> made) : owned(std::move(made)) {}

    // An SSLServer where the web configuration asks for TLS (HttpsServer.h).
    std::unique_ptr<httplib::Server> owned;
    httplib::Server& server = *owned;
    // The users of the web configuration; nothing when it names none.
    std::unique_ptr<BasicAuth> auth;
    // The socket the server made at bind(), kept to widen its backlog.
    socket_t listening = INVALID_SOCKET;
};

HttpServer::HttpServer(Exporter& exporter, int maxConcurrentProbes, const WebConfig& web)
    : m_impl(std::make_unique<Impl>(MakeHttpServer(web))) {
    httplib::Server& server = m_impl->server;
    if (!web.users.empty()) {
        m_impl->auth = std::make_unique<BasicAuth>(web.users, BcryptMatches);
        RequireBasicAuth(server, *m_impl->auth);
    }
    const auto workers = static_cast<std::size_t>(maxConcurrentProbes + kSpareWorkers);
    server.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    // A kept-alive connection would hold a worker between Prometheus' scrapes;
    // one request per connection keeps every worker free for the next scrape.
    server.set_keep_alive_max_count(1);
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

HttpServer::~HttpServer() = default;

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

void HttpServer::serve() {
    m_impl->server.listen_after_bind();
}

bool HttpServer::running() const {
    return m_impl->server.is_running();
}

void HttpServer::stop() {
    m_impl->server.stop();
}
