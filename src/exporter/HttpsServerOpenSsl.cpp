#include <httplib.h>

#include "base/Failure.h"
#include "exporter/HttpsServer.h"

bool CanServeTls() {
    return true;
}

std::unique_ptr<httplib::Server> MakeHttpServer(const WebConfig& config) {
    if (!config.tls()) {
        return std::make_unique<httplib::Server>();
    }
    auto server =
        std::make_unique<httplib::SSLServer>(config.certFile.c_str(), config.keyFile.c_str());
    if (!server->is_valid()) {
        throw Failure(cp1250::FromUtf8("cannot serve TLS with " + config.certFile + " and " +
                                       config.keyFile +
                                       ": not a PEM certificate and its private key"));
    }
    return server;
}
