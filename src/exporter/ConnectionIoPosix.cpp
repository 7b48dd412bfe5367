/*
 * Waits with poll() and moves bytes with recv() and send(), starting a call again when a signal
 * interrupted it, so that a signal is not taken for a broken connection.
 */
#include "exporter/ConnectionIo.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

bool WaitFor(socket_t connection, short events, std::chrono::milliseconds wait) {
    pollfd wanted{.fd = connection, .events = events, .revents = 0};
    for (;;) {
        const int ready =
            ::poll(&wanted, 1, static_cast<int>(std::max<long long>(wait.count(), 0)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A hang-up or an error counts as ready too; the recv() or send() that follows then
        // reports it. A time-out gives 0, so false.
        return ready > 0;
    }
}

}  // namespace

bool WaitToRead(socket_t connection, std::chrono::milliseconds wait) {
    return WaitFor(connection, POLLIN, wait);
}

bool WaitToWrite(socket_t connection, std::chrono::milliseconds wait) {
    return WaitFor(connection, POLLOUT, wait);
}

ssize_t ReceiveSome(socket_t connection, char* into, std::size_t size) {
    for (;;) {
        const ssize_t n = ::recv(connection, into, size, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n;
    }
}

ssize_t SendSome(socket_t connection, const char* from, std::size_t size) {
    for (;;) {
        // Without MSG_NOSIGNAL, sending to a connection the client has closed would raise SIGPIPE,
        // which ends the process by default; with it the call just fails.
        const ssize_t n = ::send(connection, from, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n;
    }
}

void ShutDownConnection(socket_t connection) {
    (void)::shutdown(connection, SHUT_RDWR);
}

void CloseConnection(socket_t connection) {
    ::shutdown(connection, SHUT_RDWR);
    ::close(connection);
}
