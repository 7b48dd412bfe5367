/*
 * Implements the loopback test peer with POSIX sockets: the constructor opens and binds a UDP
 * socket that the object owns until its destructor closes it. Failures while opening, binding,
 * sending or reading become exceptions through Require, whereas a wait that brings no datagram is
 * an ordinary empty result.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/LoopbackPeer.h"

namespace {

// The message is built from errno, so call this directly on the result of a system call, before
// another call can change errno.
void Require(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return result;
}

int Fd(std::intptr_t socket) {
    return static_cast<int>(socket);
}

}  // namespace

LoopbackPeer::LoopbackPeer(std::uint16_t port)
    : m_socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    Require(m_socket >= 0, "socket");
    const sockaddr_in local = Loopback(port);
    Require(::bind(Fd(m_socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0,
            "bind");
}

LoopbackPeer::~LoopbackPeer() {
    ::close(Fd(m_socket));
}

std::uint16_t LoopbackPeer::port() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // Asking the system is what makes port 0 usable, since the number is chosen only at bind.
    Require(::getsockname(Fd(m_socket), reinterpret_cast<sockaddr*>(&local), &length) == 0,
            "getsockname");
    return ntohs(local.sin_port);
}

void LoopbackPeer::sendTo(std::uint16_t port, const std::string& bytes) const {
    const sockaddr_in to = Loopback(port);
    const ssize_t sent = ::sendto(Fd(m_socket), bytes.data(), bytes.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    Require(sent == static_cast<ssize_t>(bytes.size()), "sendto");
}

std::optional<LoopbackPeer::Datagram> LoopbackPeer::receive(std::chrono::milliseconds wait) const {
    pollfd watched{Fd(m_socket), POLLIN, 0};
    // Zero means the time ran out and a negative value that poll failed; both count as no
    // datagram.
    if (::poll(&watched, 1, static_cast<int>(wait.count())) <= 0) {
        return std::nullopt;
    }
    // Larger than any UDP datagram over IPv4, so nothing is cut off.
    std::string buffer(70000, '\0');
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got = ::recvfrom(Fd(m_socket), buffer.data(), buffer.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &length);
    Require(got >= 0, "recvfrom");
    buffer.resize(static_cast<std::size_t>(got));
    return Datagram{buffer, ntohs(from.sin_port)};
}

std::uint16_t ClosedLoopbackPort() {
    // The peer is destroyed on return, which closes the port whose number was just read.
    const LoopbackPeer gone;
    return gone.port();
}

bool RunningUnderWine() {
    return false;
}
