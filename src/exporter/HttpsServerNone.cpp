/*
 * Makes plain HTTP servers only: a configuration that asks for TLS ends in a Failure, any other
 * gets a BoundedServer.
 */
#include <httplib.h>

#include "base/Failure.h"
#include "exporter/HttpsServer.h"

bool CanServeTls() {
    return false;
}

MadeServer MakeHttpServer(const WebConfig& config, const ServingBounds& bounds) {
    if (config.tls()) {
        // LoadWebConfig refuses such a configuration first.
        throw Failure("this build cannot serve TLS");
    }
    return Made(std::make_unique<BoundedServer>(bounds));
}
