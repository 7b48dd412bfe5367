/*
 * Implements the loopback test peer with Winsock, which has to be started before the first socket
 * is opened. The class stores the socket as a plain integer, and Native turns it back into a
 * SOCKET for each call. Failed calls throw through Require, except that a wait without a datagram
 * gives an empty result.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>
#include <string>

#include "support/LoopbackPeer.h"

namespace {

void Require(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": Winsock error " +
                                 std::to_string(::WSAGetLastError()));
    }
}

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return result;
}

SOCKET Native(std::intptr_t socket) {
    return static_cast<SOCKET>(socket);
}

SOCKET OpenSocket() {
    // The static initializer runs once, at the first socket. Its result is kept, so after a failed
    // start every later peer throws too instead of trying again.
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    Require(started, "WSAStartup");
    return ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
}

}  // namespace

LoopbackPeer::LoopbackPeer(std::uint16_t port)
    : m_socket(static_cast<std::intptr_t>(OpenSocket())) {
    // INVALID_SOCKET keeps its value through the integer member, so the check can wait until the
    // body.
    Require(Native(m_socket) != INVALID_SOCKET, "socket");
    const sockaddr_in local = Loopback(port);
    Require(::bind(Native(m_socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0,
            "bind");
}

LoopbackPeer::~LoopbackPeer() {
    ::closesocket(Native(m_socket));
}

std::uint16_t LoopbackPeer::port() const {
    sockaddr_in local{};
    int length = sizeof local;
    Require(::getsockname(Native(m_socket), reinterpret_cast<sockaddr*>(&local), &length) == 0,
            "getsockname");
    return ntohs(local.sin_port);
}

void LoopbackPeer::sendTo(std::uint16_t port, const std::string& bytes) const {
    const sockaddr_in to = Loopback(port);
    const int sent = ::sendto(Native(m_socket), bytes.data(), static_cast<int>(bytes.size()), 0,
                              reinterpret_cast<const sockaddr*>(&to), sizeof to);
    Require(sent == static_cast<int>(bytes.size()), "sendto");
}

std::optional<LoopbackPeer::Datagram> LoopbackPeer::receive(std::chrono::milliseconds wait) const {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Native(m_socket), &readable);
    const auto ms = static_cast<long>(wait.count());
    // The wait is split into seconds and microseconds: 1500 ms becomes 1 and 500000.
    timeval limit{ms / 1000, (ms % 1000) * 1000};
    // Winsock ignores the first argument. Both a timeout (0) and an error (negative) end as no
    // datagram.
    if (::select(0, &readable, nullptr, nullptr, &limit) <= 0) {
        return std::nullopt;
    }
    // Winsock's recvfrom fails on a datagram longer than the buffer, and no UDP datagram over IPv4
    // reaches this size.
    std::string buffer(70000, '\0');
    sockaddr_in from{};
    int length = sizeof from;
    const int got = ::recvfrom(Native(m_socket), buffer.data(), static_cast<int>(buffer.size()), 0,
                               reinterpret_cast<sockaddr*>(&from), &length);
    Require(got != SOCKET_ERROR, "recvfrom");
    buffer.resize(static_cast<std::size_t>(got));
    return Datagram{buffer, ntohs(from.sin_port)};
}

std::uint16_t ClosedLoopbackPort() {
    // The port is free again once this peer goes out of scope on return.
    const LoopbackPeer gone;
    return gone.port();
}

bool RunningUnderWine() {
    // Wine's ntdll has an export that Windows' lacks.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // GetModuleHandleW adds no reference to the module, so there is nothing to release.
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
