#pragma once

#include <memory>
#include <optional>
#include <string>

#include "exporter/RequestBounds.h"
#include "exporter/WebConfig.h"

class Exporter;

// Where the exporter listens: --web.listen-address, "HOST:PORT", "[IPv6]:PORT"
// or ":PORT" for every interface.
struct ListenAddress {
    std::string host;
    int port = 0;
};

// Nothing, with the reason in `problem`, for a text that is none of the forms
// or whose port is not 0 to 65535 (0: the system picks one).
std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string& problem);

// The exporter behind HTTP (cpp-httplib): GET /probe, GET /metrics, a
// landing page at / and the operators' paths (OperationsEndpoints.h). Each connection is served by
// a worker thread of a pool three times the probe bound and a few more, so that /metrics and the
// 503 of a probe past the bound are still answered while every probe place is taken and twice as
// many clients are slow to send their requests (each cut at the time-out). Every connection is held
// to `bounds` (RequestBounds.h).
//
// With a web configuration (--web.config.file) it serves TLS and asks every
// request for a user's password, as the configuration says.
class HttpServer {
public:
    HttpServer(Exporter& exporter, int maxConcurrentProbes, const WebConfig& web = {},
               const ServingBounds& bounds = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds the address; the port bound (the one the system chose for 0).
    // Fails with a Failure when it cannot.
    int bind(const ListenAddress& address);

    // Serves until stop(), then gives nothing; call after bind(). A failed
    // accept that may pass is tried again after a short pause (AcceptLoop.h);
    // any other ends serving with the reason.
    std::optional<std::string> serve();

    // Whether serve() has started taking connections.
    bool running() const;

    // Ends serve() from any thread, once running() is true.
    void stop();

    // Fails every accept from now on, as a broken listening socket would.
    void breakListeningForTesting();

    // Fails the accept after the next one with an error that may pass
    // (AcceptLoop.h), on Linux.
    void failNextAcceptForTesting();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
