/*
 * Does over Winsock what a raw loopback client needs: it connects in the constructor, sends bytes
 * as given and collects the answer until the server closes or time runs out. The socket handle is
 * kept in m_socket as a signed number, with -1 for no connection. Each object also holds one
 * Winsock start from constructor to destructor.
 */
#include "exporter/RawConnection.h"

#include <winsock2.h>

#include <cstdint>

RawConnection::RawConnection(int port) {
    WSADATA data;
    (void)::WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s != INVALID_SOCKET &&
        ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // SOCKET is an unsigned type, so "no socket" is tested with INVALID_SOCKET above, and only
        // a connected handle replaces the field's -1.
        m_socket = static_cast<long long>(s);
    } else if (s != INVALID_SOCKET) {
        ::closesocket(s);
    }
}

// The socket is closed before WSACleanup, which may end Winsock for the process. The cleanup runs
// even without a connection, to balance the constructor's start; Winsock counts the pairs, so
// several objects can live at once.
RawConnection::~RawConnection() {
    if (m_socket >= 0) {
        ::closesocket(static_cast<SOCKET>(m_socket));
    }
    ::WSACleanup();
}

bool RawConnection::connected() const {
    return m_socket >= 0;
}

bool RawConnection::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // May take only part of the bytes, hence the loop; a failure is a negative return, as
        // Windows has no SIGPIPE to suppress.
        const int n = ::send(static_cast<SOCKET>(m_socket), bytes.data() + sent,
                             static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string RawConnection::receiveUntilClosed(std::chrono::milliseconds bound, bool& closed) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + bound;
    std::string received;
    closed = false;
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        WSAPOLLFD wanted{};
        wanted.fd = static_cast<SOCKET>(m_socket);
        wanted.events = POLLRDNORM;
        // A hang-up or an error also wakes WSAPoll, though only readable data is asked for. The
        // added millisecond keeps a remainder under 1 ms from turning into a busy loop.
        if (::WSAPoll(&wanted, 1, static_cast<INT>(left.count()) + 1) <= 0) {
            continue;
        }
        char buffer[4096];
        const int n = ::recv(static_cast<SOCKET>(m_socket), buffer, sizeof buffer, 0);
        // 0 is an orderly close and a negative result a reset; both count as closed.
        if (n <= 0) {
            closed = true;
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}
