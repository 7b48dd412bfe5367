#pragma once

#include <memory>

#include "exporter/ListeningServer.h"
#include "exporter/RequestBounds.h"
#include "exporter/WebConfig.h"

// The cpp-httplib server that HttpServer serves with: one that speaks TLS
// with the certificate and key of `config` when it names them, plain HTTP
// otherwise, held to `bounds`. Which the build can make is the build's: HttpsServerOpenSsl.cpp
// where cpp-httplib is built with OpenSSL (Debian's, on Linux),
// HttpsServerNone.cpp where it is not (the header-only form of the Windows
// build). Fails with a Failure for a certificate or key it cannot use.
MadeServer MakeHttpServer(const WebConfig& config, const ServingBounds& bounds);

// Whether MakeHttpServer can serve TLS in this build.
bool CanServeTls();
