// The channel's sockets on Windows (Winsock 2).
//
// Winsock reports a closed destination port by itself: the next recvfrom on
// the socket fails with WSAECONNRESET. That is left switched on
// (SIO_UDP_CONNRESET is never touched), so a crashed server is noticed at
// once rather than looking like a silent one.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <mutex>

#include "channel/SocketErrors.h"
#include "channel/SocketFailure.h"
#include "channel/Sockets.h"

namespace sockets {

namespace {

[[noreturn]] void FailWithLastError() {
    // Read at once: later calls may reset it.
    throw SocketFailure(::WSAGetLastError());
}

SOCKET Native(Handle socket) {
    return static_cast<SOCKET>(socket);
}

void StartWinsock() {
    static std::once_flag started;
    static int startError = 0;
    std::call_once(started, [] {
        WSADATA data{};
        startError = ::WSAStartup(MAKEWORD(2, 2), &data);
    });
    if (startError != 0) {
        throw SocketFailure(startError);
    }
}

sockaddr_in ToSockaddr(const Endpoint& endpoint) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(endpoint.address);
    result.sin_port = htons(endpoint.port);
    return result;
}

}  // namespace

Handle OpenUdp() {
    StartWinsock();
    const SOCKET socket =
        ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
        FailWithLastError();
    }
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        const int error = ::WSAGetLastError();
        ::closesocket(socket);
        throw SocketFailure(error);
    }
    return static_cast<Handle>(socket);
}

void Close(Handle socket) {
    ::closesocket(Native(socket));
}

std::uint16_t LocalPort(Handle socket) {
    sockaddr_in local{};
    int length = sizeof local;
    if (::getsockname(Native(socket), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}

std::uint32_t LookUp(const Text& host) {
    StartWinsock();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // getaddrinfo returns Winsock numbers (WSAHOST_NOT_FOUND for a name that
    // does not resolve), which are the numbers the user sees.
    const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (result != 0) {
        throw SocketFailure(result);
    }
    sockaddr_in first{};
    std::memcpy(&first, found->ai_addr, sizeof first);
    ::freeaddrinfo(found);
    return ntohl(first.sin_addr.s_addr);
}

bool TakeSeparateReports(Handle /*socket*/, const ReportsAbout& /*believed*/) {
    return false;
}

bool SendTo(Handle socket, const Endpoint& destination, const Text& datagram,
            const ReportsAbout& /*believed*/) {
    const sockaddr_in peer = ToSockaddr(destination);
    const int sent = ::sendto(Native(socket), datagram.data(), static_cast<int>(datagram.size()), 0,
                              reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    if (sent == SOCKET_ERROR) {
        const int error = ::WSAGetLastError();
        if (error == WSAEMSGSIZE) {
            throw SocketFailure(socket_error::kPackageTooBig, socket_error::kPackageTooBigText);
        }
        throw SocketFailure(error);
    }
    if (static_cast<std::size_t>(sent) != datagram.size()) {
        throw SocketFailure(socket_error::kNotAllBytesSent, socket_error::kNotAllBytesSentText);
    }
    return false;
}

bool WaitReadable(Handle socket, int milliseconds) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Native(socket), &readable);
    timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
    const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
    if (ready == SOCKET_ERROR) {
        FailWithLastError();
    }
    return ready > 0;
}

// Winsock's WSAECONNRESET does not say which datagram's report caused it, so
// every report is believed here.
Taken TakeOne(Handle socket, char* buffer, std::size_t capacity, const ReportsAbout& /*believed*/) {
    sockaddr_in source{};
    int sourceLength = sizeof source;
    const int length = ::recvfrom(Native(socket), buffer, static_cast<int>(capacity), 0,
                                  reinterpret_cast<sockaddr*>(&source), &sourceLength);
    if (length != SOCKET_ERROR) {
        return Taken::received({ntohl(source.sin_addr.s_addr), ntohs(source.sin_port)},
                               static_cast<std::size_t>(length));
    }
    const int error = ::WSAGetLastError();
    switch (error) {
        case WSAEWOULDBLOCK:
            return Taken::just(Taken::Kind::Nothing);
        case WSAECONNRESET:
            return Taken::just(Taken::Kind::PortUnreachable);
        case WSAENETRESET:  // time to live exceeded on the way to the server
            return Taken::just(Taken::Kind::OtherReport);
        case WSAEMSGSIZE:
            // The buffer holds the datagram's first part; its real length is
            // not told, only that it is longer.
            return Taken::received({ntohl(source.sin_addr.s_addr), ntohs(source.sin_port)},
                                   capacity + 1);
        default:
            throw SocketFailure(error);
    }
}

}  // namespace sockets
