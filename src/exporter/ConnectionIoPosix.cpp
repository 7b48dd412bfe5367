/*
 * Implements the socket calls on POSIX. Waits go through poll() on the one descriptor, and a
 * poll(), recv() or send() that a signal broke off is made again, so that a signal does not look
 * like a dead connection. The address functions set the empty answer first and fill it in only
 * when the system call succeeds.
 */
#include "exporter/ConnectionIo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

bool WaitFor(socket_t connection, short events, std::chrono::milliseconds wait) {
    pollfd wanted{.fd = connection, .events = events, .revents = 0};
    for (;;) {
        // A negative time-out would make poll() wait without end, so it is raised to 0, which only
        // looks at the present state.
        const int ready =
            ::poll(&wanted, 1, static_cast<int>(std::max<long long>(wait.count(), 0)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A hang-up or an error counts as ready too; the recv() or send() that follows reports it.
        return ready > 0;
    }
}

void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        // The port is in network order: 8080 is stored as 1F 90, which a little-endian machine
        // would read as 36895.
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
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
        // Without MSG_NOSIGNAL, sending to a connection the client has closed raises SIGPIPE,
        // which by default ends the process.
        const ssize_t n = ::send(connection, from, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n;
    }
}

void PeerOf(socket_t connection, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = -1;
    if (::getpeername(connection, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        AddressOf(address, ip, port);
    }
}

void LocalOf(socket_t connection, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = -1;
    if (::getsockname(connection, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        AddressOf(address, ip, port);
    }
}

void CloseConnection(socket_t connection) {
    ::shutdown(connection, SHUT_RDWR);
    ::close(connection);
}
