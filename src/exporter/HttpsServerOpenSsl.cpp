#include <httplib.h>

#include "base/Failure.h"
#include "exporter/HttpsServer.h"

bool CanServeTls() {
    return true;
}

MadeServer MakeHttpServer(const WebConfig& config, const ServingBounds& bounds) {
    if (!config.tls()) {
        return Made(std::make_unique<BoundedServer>(bounds));
    }
    // The library's TLS server reads its connections itself: the bounds on
    // the request's head hold (RequestBounds.h), its reads are each held to
    // the read time-out, but not the whole head to one time-out as the plain
    // server's are.
    auto server = std::make_unique<Listening<httplib::SSLServer>>(config.certFile.c_str(),
                                                                  config.keyFile.c_str());
    if (!server->is_valid()) {
        throw Failure(cp1250::FromUtf8("cannot serve TLS with " + config.certFile + " and " +
                                       config.keyFile +
                                       ": not a PEM certificate and its private key"));
    }
    return Made(std::move(server));
}
