/*
 * Opens one IPv4 connection to the loopback address in the constructor, then sends and receives
 * over it on demand with blocking POSIX socket calls. The methods share only m_socket, where -1
 * means that no connection came about. A test should ask connected() before it sends or receives,
 * since those two use the descriptor unchecked.
 */
#include "exporter/RawConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

RawConnection::RawConnection(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Only a connected socket reaches m_socket; one that failed to connect is closed here, because
    // the destructor would not know of it.
    if (s >= 0 && ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        m_socket = s;
    } else if (s >= 0) {
        ::close(s);
    }
}

RawConnection::~RawConnection() {
    if (m_socket >= 0) {
        ::close(static_cast<int>(m_socket));
    }
}

bool RawConnection::connected() const {
    return m_socket >= 0;
}

bool RawConnection::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // The kernel may take fewer bytes than offered, so the loop goes on from `sent`.
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the test program.
        const ssize_t n = ::send(static_cast<int>(m_socket), bytes.data() + sent,
                                 bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string RawConnection::receiveUntilClosed(std::chrono::milliseconds bound, bool& closed) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers all the reads, so a server that trickles bytes cannot stretch the wait.
    const auto end = Clock::now() + bound;
    std::string received;
    closed = false;
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd wanted{.fd = static_cast<int>(m_socket), .events = POLLIN, .revents = 0};
        // The time left is cut to whole milliseconds, so 0.4 ms becomes 0; adding 1 makes poll
        // wait instead of spinning. A timeout or an interrupted call goes back to the loop's own
        // check of the deadline.
        if (::poll(&wanted, 1, static_cast<int>(left.count()) + 1) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::recv(static_cast<int>(m_socket), buffer, sizeof buffer, 0);
        if (n <= 0) {
            // An orderly close or a reset: either way the server let go.
            closed = true;
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}
