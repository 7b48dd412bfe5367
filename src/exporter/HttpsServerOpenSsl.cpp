#include <httplib.h>

#include "base/Failure.h"
#include "exporter/HeadDeadline.h"
#include "exporter/HttpsServer.h"

namespace {

// The library's TLS server reads its connections itself: the bounds on the
// request's head hold (RequestBounds.h) and each read is held to the read
// time-out; the deadlines hold the handshake and the whole head to one
// time-out from the connection's start, as BoundedStream does for plain
// HTTP. A connection's handshake starts on the worker's thread, where
// OpenSSL tells its context's information callback.
class BoundedTlsServer : public Listening<httplib::SSLServer> {
public:
    BoundedTlsServer(const char* certificate, const char* key, std::chrono::milliseconds bound)
        : Listening(certificate, key), m_deadlines(bound) {
        if (SSL_CTX* const context = ssl_context()) {
            SSL_CTX_set_app_data(context, &m_deadlines);
            SSL_CTX_set_info_callback(context, &HandshakeInfo);
        }
    }

private:
    static void HandshakeInfo(const SSL* ssl, int where, int) {
        if ((where & SSL_CB_HANDSHAKE_START) == 0) {
            return;
        }
        auto* const deadlines =
            static_cast<HeadDeadlines*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
        const int connection = SSL_get_fd(ssl);
        if (deadlines != nullptr && connection >= 0) {
            deadlines->start(connection);
        }
    }

    HeadDeadlines m_deadlines;
};

}  // namespace

bool CanServeTls() {
    return true;
}

MadeServer MakeHttpServer(const WebConfig& config, const ServingBounds& bounds) {
    if (!config.tls()) {
        return Made(std::make_unique<BoundedServer>(bounds));
    }
    auto server = std::make_unique<BoundedTlsServer>(config.certFile.c_str(),
                                                     config.keyFile.c_str(), bounds.ioTimeout);
    if (!server->is_valid()) {
        throw Failure(cp1250::FromUtf8("cannot serve TLS with " + config.certFile + " and " +
                                       config.keyFile +
                                       ": not a PEM certificate and its private key"));
    }
    return Made(std::move(server));
}
