/*
 * Does the same work through Winsock, whose calls take int lengths and WSAPoll() in the place of
 * poll().
 */
#include "exporter/ConnectionIo.h"

#include <algorithm>

namespace {

bool WaitFor(socket_t connection, SHORT events, std::chrono::milliseconds wait) {
    WSAPOLLFD wanted{};
    wanted.fd = connection;
    wanted.events = events;
    // Both a time-out (0) and a failure (SOCKET_ERROR, which is negative) give false.
    return ::WSAPoll(&wanted, 1, static_cast<INT>(std::max<long long>(wait.count(), 0))) > 0;
}

// Caps a length at 1 << 30 (1073741824), since a larger size_t could turn negative as an int. The
// caller learns from the returned count how much was moved.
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

void ShutDownConnection(socket_t connection) {
    (void)::shutdown(connection, SD_BOTH);
}

void CloseConnection(socket_t connection) {
    ::shutdown(connection, SD_BOTH);
    ::closesocket(connection);
}
