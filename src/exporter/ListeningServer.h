#pragma once

#include <httplib.h>

#include <functional>
#include <memory>

#include "exporter/BoundedStream.h"
#include "exporter/ConnectionIo.h"
#include "exporter/RequestBounds.h"

// A cpp-httplib server of kind Base (plain or TLS) with its listening socket
// in reach: the accept loop (AcceptLoop.h) hands it a fresh descriptor after
// a failed accept.
template <class Base>
class Listening : public Base {
public:
    using Base::Base;

    socket_t listeningSocket() const { return this->svr_sock_; }
    void adoptListeningSocket(socket_t socket) { this->svr_sock_ = socket; }
};

// The plain HTTP server, each connection read through a BoundedStream: the
// library's own reads each wait the read time-out anew, and read header lines
// without end. One request per connection, as with set_keep_alive_max_count(1).
class BoundedServer : public Listening<httplib::Server> {
public:
    explicit BoundedServer(const ServingBounds& bounds) : m_bounds(bounds) {}

private:
    bool process_and_close_socket(socket_t connection) override {
        bool answered = false;
        {
            BoundedStream stream(connection, m_bounds);
            bool closed = false;
            answered = process_request(stream, true, closed, nullptr);
        }
        CloseConnection(connection);
        return answered;
    }

    const ServingBounds m_bounds;
};

// The server HttpServer serves with, whatever its kind, and the way to its
// listening socket.
struct MadeServer {
    std::unique_ptr<httplib::Server> server;
    std::function<socket_t()> listeningSocket;
    std::function<void(socket_t)> adoptListeningSocket;
};

template <class Server>
MadeServer Made(std::unique_ptr<Server> server) {
    Server* const made = server.get();
    return {
        .server = std::move(server),
        .listeningSocket = [made] { return made->listeningSocket(); },
        .adoptListeningSocket = [made](socket_t socket) { made->adoptListeningSocket(socket); }};
}
