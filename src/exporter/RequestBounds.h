#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// What one connection to the exporter may cost it. Prometheus sends a short
// GET with a few headers and reads the answer at once; anything much larger
// or slower is refused or cut, so that neither memory nor the HTTP workers
// can be taken by clients that never finish.
struct ServingBounds {
    // One header line, name and value ("Name: value").
    std::size_t longestHeaderLine = 2048;
    // Every header line together.
    std::size_t longestHeaderBlock = 8192;
    // The query string, after '?'.
    std::size_t longestQuery = 1024;
    // Everything read from a connection: the request line and the headers
    // (a body is never read). The library takes a request line up to 8 KiB
    // (414 past it); past this the connection is read no further.
    std::size_t longestRequestHead = 8192 + 8192 + 1024;
    // The longest wait for a request's whole head, from the moment its
    // connection is taken, and for each write of the answer.
    std::chrono::milliseconds ioTimeout{5000};
};

// An answer given instead of the route's.
struct Refusal {
    int httpStatus = 0;
    std::string reason;
};

// Why `request` is refused before it is routed, nothing when it may go on:
// 405 for any method but GET (POST or PUT for /-/reload, which reads no body
// either), 413 for a request that announces a body (which
// is never read), 414 for a long query string, 431 for a long header line or
// header block.
std::optional<Refusal> RefusalOf(const httplib::Request& request, const ServingBounds& bounds);

// Holds `server` to `bounds`: its I/O time-outs, and the refusals of
// RefusalOf before any route and before any body is read (the library reads
// a request's head itself, a line at most 8 KiB). Sets the server's
// pre-routing and "Expect: 100-continue" handlers; a request within the
// bounds goes on to `then`, when given, before its route.
//
// A POST or PUT (only a reload takes them) within the bounds announces no
// body, so it has none (RFC 9112 section 6.3); the library would still read
// one until the client closes the connection. Such a request is answered by
// `bodiless` right after `then`, before the library reads; without it, 405.
using PreRoutingHandler =
    std::function<httplib::Server::HandlerResponse(const httplib::Request&, httplib::Response&)>;
void HoldToBounds(httplib::Server& server, const ServingBounds& bounds, PreRoutingHandler then = {},
                  httplib::Server::Handler bodiless = {});

// Whether `host` (as --web.listen-address gives it, without brackets) is
// this machine only.
bool IsLoopbackHost(const std::string& host);

// The warning at start for an exporter that others can reach and that
// probes any target; nothing when it needs none.
std::optional<std::string> OpenProbeWarning(const std::string& listenHost, bool targetsGiven);
