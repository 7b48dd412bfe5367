/*
 * Decides which requests the server takes and hooks that decision into cpp-httplib. RefusalOf
 * judges a request by its head alone and Refuse turns the result into a response. HoldToBounds
 * calls both from the pre-routing handler, which runs before a route is chosen, and from the
 * handler for "Expect: 100-continue". Apart from this, OpenProbeWarning words the warning for an
 * exporter that listens beyond loopback without a list of targets.
 */
#include "exporter/RequestBounds.h"

#include "exporter/HeadDeadline.h"

namespace {

// cpp-httplib adds these to every request it reads; they are not the
// client's.
bool AddedByTheLibrary(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
           name == "LOCAL_PORT";
}

// A Content-Length that is missing or all zeros announces no body, so "0" and "000" pass. Any
// other text counts as a body, whether "10" or no number at all.
bool AnnouncesABody(const httplib::Request& request) {
    if (request.has_header("Transfer-Encoding")) {
        return true;
    }
    const std::string length = request.get_header_value("Content-Length");
    return !length.empty() && length.find_first_not_of('0') != std::string::npos;
}

// The I/O time-out in whole seconds, as the keep-alive wait takes it.
time_t WholeSeconds(std::chrono::milliseconds time) {
    // Rounds up, so that a time-out below one second does not become zero: 1 ms gives 1 and 1500
    // ms gives 2.
    return static_cast<time_t>((time.count() + 999) / 1000);
}

// The one path that takes another method than GET: a reload, with no body.
bool IsReloadPath(const std::string& path) {
    return path == "/-/reload";
}

void Refuse(const httplib::Request& request, httplib::Response& response, const Refusal& refusal) {
    response.status = refusal.httpStatus;
    response.set_content(refusal.reason + "\n", "text/plain; charset=utf-8");
    if (refusal.httpStatus == 405) {
        response.set_header("Allow", IsReloadPath(request.path) ? "POST, PUT" : "GET");
    }
}

}  // namespace

// The first check that fails decides the answer: a POST with a body to /metrics gets 405, not 413.
// A length equal to its bound still passes.
std::optional<Refusal> RefusalOf(const httplib::Request& request, const ServingBounds& bounds) {
    if (request.method != "GET" &&
        !(IsReloadPath(request.path) && (request.method == "POST" || request.method == "PUT"))) {
        return Refusal{
            405, IsReloadPath(request.path) ? "only POST or PUT reloads" : "only GET is served"};
    }
    if (AnnouncesABody(request)) {
        return Refusal{413, "requests with a body are refused"};
    }
    // Counts the bytes after the "?" as they stand in the request target: "/probe?target=a" has 15
    // bytes with the "?" at 6, which leaves 8.
    const std::size_t question = request.target.find('?');
    if (question != std::string::npos &&
        request.target.size() - question - 1 > bounds.longestQuery) {
        return Refusal{414, "the query string is longer than " +
                                std::to_string(bounds.longestQuery) + " bytes"};
    }
    std::size_t block = 0;
    for (const auto& [name, value] : request.headers) {
        if (AddedByTheLibrary(name)) {
            continue;
        }
        // The line as "name: value" without its end, which the sum for the block adds as two more
        // bytes: "Host: a" is 7 here and 9 there. A repeated header counts each time.
        const std::size_t line = name.size() + 2 + value.size();
        if (line > bounds.longestHeaderLine) {
            return Refusal{431, "a header line is longer than " +
                                    std::to_string(bounds.longestHeaderLine) + " bytes"};
        }
        block += line + 2;
    }
    if (block > bounds.longestHeaderBlock) {
        return Refusal{431, "the headers are longer than " +
                                std::to_string(bounds.longestHeaderBlock) + " bytes"};
    }
    return std::nullopt;
}

// The library holds one pre-routing handler, so a caller's own check has to come in as `then`;
// setting it on the server would replace this one. The handlers keep copies of `bounds`, which
// need not outlive the call.
void HoldToBounds(httplib::Server& server, const ServingBounds& bounds, PreRoutingHandler then,
                  httplib::Server::Handler bodiless) {
    // BoundedStream holds each connection to the time-out; the library still
    // sets these on each socket it accepts (SO_RCVTIMEO, SO_SNDTIMEO), which
    // bounds a send that would block.
    server.set_keep_alive_timeout(WholeSeconds(bounds.ioTimeout));
    server.set_read_timeout(bounds.ioTimeout);
    server.set_write_timeout(bounds.ioTimeout);
    // Should a body get past the refusals, it is still not read.
    server.set_payload_max_length(0);
    server.set_pre_routing_handler(
        [bounds, then = std::move(then), bodiless = std::move(bodiless)](
            const httplib::Request& request, httplib::Response& response) {
            using Outcome = httplib::Server::HandlerResponse;
            // Comes before the checks, so that a refused request reports its head as arrived too.
            HeadDeadlines::HeadArrived();
            if (const std::optional<Refusal> refusal = RefusalOf(request, bounds)) {
                Refuse(request, response, *refusal);
                return Outcome::Handled;
            }
            if (then && then(request, response) == Outcome::Handled) {
                return Outcome::Handled;
            }
            // Past RefusalOf, another method than GET can only be a POST or PUT of the reload
            // path. It is answered here, because Unhandled would send it on to the library's
            // routing, where a body is read.
            if (request.method == "GET") {
                return Outcome::Unhandled;
            }
            if (bodiless) {
                bodiless(request, response);
            } else {
                Refuse(request, response, Refusal{405, "only GET is served"});
            }
            return Outcome::Handled;
        });
    // A body is never wanted: a client that asks before sending one gets the
    // refusal, or 417.
    server.set_expect_100_continue_handler(
        [bounds](const httplib::Request& request, httplib::Response& response) {
            // RefusalOf finds nothing when, for example, the announced length is 0; the 417 then
            // stands in. Returning a status other than 100 keeps the library from telling the
            // client to go on.
            const Refusal refusal =
                RefusalOf(request, bounds).value_or(Refusal{417, "no body is wanted"});
            Refuse(request, response, refusal);
            return refusal.httpStatus;
        });
}

bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::optional<std::string> OpenProbeWarning(const std::string& listenHost, bool targetsGiven) {
    if (targetsGiven || IsLoopbackHost(listenHost)) {
        return std::nullopt;
    }
    return "warning: " + listenHost +
           " is open to other machines and no --targets file is given: anyone who reaches "
           "this exporter can make it send UDP queries to any host and port";
}
