/*
 * Implements the socket calls on Winsock, whose receive and send take an int for the size where
 * the callers have a size_t, so sizes are capped before each call. A wait that timed out and one
 * that failed both come back as not ready. The address functions clear their outputs before
 * asking, so a failed call leaves the empty answer.
 */
#include "exporter/ConnectionIo.h"

#include <algorithm>

namespace {

bool WaitFor(socket_t connection, SHORT events, std::chrono::milliseconds wait) {
    WSAPOLLFD wanted{};
    wanted.fd = connection;
    wanted.events = events;
    // WSAPoll() gives 0 on a time-out and a negative value on an error; a negative wait would be
    // endless, hence the floor of 0.
    return ::WSAPoll(&wanted, 1, static_cast<INT>(std::max<long long>(wait.count(), 0))) > 0;
}

void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

// A size of 3 GiB would turn negative as an int. Capped at 1 GiB, the call moves less than asked,
// and its return value tells the caller how much.
int Chunk(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, 1 << 30));
}

}  // namespace

bool WaitToRead(socket_t connection, std::chrono::milliseconds wait) {
    return WaitFor(connection, POLLRDNORM, wait);
}

bool WaitToWrite(socket_t connection, std::chrono::milliseconds wait) {
    return WaitFor(connection, POLLWRNORM, wait);
}

ssize_t ReceiveSome(socket_t connection, char* into, std::size_t size) {
    return ::recv(connection, into, Chunk(size), 0);
}

ssize_t SendSome(socket_t connection, const char* from, std::size_t size) {
    return ::send(connection, from, Chunk(size), 0);
}

void PeerOf(socket_t connection, std::string& ip, int& port) {
    sockaddr_storage address{};
    int length = sizeof address;
    ip.clear();
    port = -1;
    if (::getpeername(connection, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        AddressOf(address, ip, port);
    }
}

void LocalOf(socket_t connection, std::string& ip, int& port) {
    sockaddr_storage address{};
    int length = sizeof address;
    ip.clear();
    port = -1;
    if (::getsockname(connection, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        AddressOf(address, ip, port);
    }
}

void CloseConnection(socket_t connection) {
    ::shutdown(connection, SD_BOTH);
    ::closesocket(connection);
}
