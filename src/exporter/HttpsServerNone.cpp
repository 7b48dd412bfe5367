#include <httplib.h>

#include "base/Failure.h"
#include "exporter/HttpsServer.h"

bool CanServeTls() {
    return false;
}

std::unique_ptr<httplib::Server> MakeHttpServer(const WebConfig& config) {
    if (config.tls()) {
        // LoadWebConfig refuses such a configuration first.
        throw Failure("this build cannot serve TLS");
    }
    return std::make_unique<httplib::Server>();
}
