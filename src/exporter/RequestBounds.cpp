#include "exporter/RequestBounds.h"

namespace {

// cpp-httplib adds these to every request it reads; they are not the
// client's.
bool AddedByTheLibrary(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
           name == "LOCAL_PORT";
}

bool AnnouncesABody(const httplib::Request& request) {
    if (request.has_header("Transfer-Encoding")) {
        return true;
    }
    const std::string length = request.get_header_value("Content-Length");
    return !length.empty() && length.find_first_not_of('0') != std::string::npos;
}

}  // namespace

std::optional<Refusal> RefusalOf(const httplib::Request& request, const ServingBounds& bounds) {
    if (request.method != "GET") {
        return Refusal{405, "only GET is served"};
    }
    if (AnnouncesABody(request)) {
        return Refusal{413, "requests with a body are refused"};
    }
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
