// The channel's sockets on Linux.
#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "channel/PosixSocketErrors.h"
#include "channel/SocketErrors.h"
#include "channel/SocketFailure.h"
#include "channel/Sockets.h"

namespace sockets {

namespace {

[[noreturn]] void FailWithErrno(int systemError) {
    throw SocketFailure(socket_error::OfErrno(systemError));
}

int Fd(Handle socket) {
    return static_cast<int>(socket);
}

// The errors Linux hands an unconnected UDP socket (with IP_RECVERR) for an
// ICMP report about an earlier datagram, rather than for the call at hand.
bool IsIcmpReport(int error) {
    switch (error) {
        case ECONNREFUSED:
        case EHOSTUNREACH:
        case ENETUNREACH:
        case EHOSTDOWN:
        case EPROTO:
        case EMSGSIZE:
            return true;
        default:
            return false;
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
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        FailWithErrno(errno);
    }
    // Without IP_RECVERR Linux never tells an unconnected UDP socket that a
    // destination port was unreachable, and a crashed server would look like
    // one that merely stays silent.
    const int on = 1;
    if (::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0) {
        const int error = errno;
        ::close(fd);
        FailWithErrno(error);
    }
    return fd;
}

void Close(Handle socket) {
    ::close(Fd(socket));
}

std::uint16_t LocalPort(Handle socket) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}

std::uint32_t LookUp(const Text& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (result != 0) {
        throw SocketFailure(socket_error::OfLookup(result, errno));
    }
    sockaddr_in first{};
    std::memcpy(&first, found->ai_addr, sizeof first);
    ::freeaddrinfo(found);
    return ntohl(first.sin_addr.s_addr);
}

bool TakeSeparateReports(Handle socket, const ReportsAbout& believed) {
    bool portUnreachable = false;
    for (;;) {
        char payload[64];
        alignas(cmsghdr) char control[512];
        iovec chunk{payload, sizeof payload};
        // For a report, the kernel puts here where the datagram it is about
        // was going: the destination and port named inside the ICMP message.
        sockaddr_in about{};
        msghdr message{};
        message.msg_name = &about;
        message.msg_namelen = sizeof about;
        message.msg_iov = &chunk;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(Fd(socket), &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;  // EAGAIN: the queue is empty
        }
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_RECVERR) {
                continue;
            }
            sock_extended_err report{};
            std::memcpy(&report, CMSG_DATA(header), sizeof report);
            // Other reports (host or network unreachable, time exceeded) are
            // dropped: like Winsock, only a closed port fails a receive.
            if (report.ee_errno != ECONNREFUSED || report.ee_origin != SO_EE_ORIGIN_ICMP) {
                continue;
            }
            // Only the host that was asked says its port is closed: the
            // report must be about one of our destinations and come from
            // that destination's address.
            sockaddr_in offender{};
            std::memcpy(&offender,
                        SO_EE_OFFENDER(reinterpret_cast<sock_extended_err*>(CMSG_DATA(header))),
                        sizeof offender);
            const Endpoint reportedAbout{ntohl(about.sin_addr.s_addr), ntohs(about.sin_port)};
            if (message.msg_namelen >= sizeof about && about.sin_family == AF_INET &&
                offender.sin_family == AF_INET && believed.covers(reportedAbout) &&
                ntohl(offender.sin_addr.s_addr) == reportedAbout.address) {
                portUnreachable = true;
            }
        }
    }
    // Emptying the queue normally clears the pending socket error as well;
    // reading SO_ERROR makes sure, or poll() would keep reporting POLLERR and
    // the next sendto or recvfrom would fail with it. The error itself says
    // nothing about whom a report concerned, so it decides nothing.
    int pending = 0;
    socklen_t length = sizeof pending;
    ::getsockopt(Fd(socket), SOL_SOCKET, SO_ERROR, &pending, &length);
    return portUnreachable;
}

bool SendTo(Handle socket, const Endpoint& destination, const Text& datagram,
            const ReportsAbout& believed) {
    const sockaddr_in peer = ToSockaddr(destination);
    bool reportMet = false;
    bool cleared = false;
    for (;;) {
        const ssize_t sent = ::sendto(Fd(socket), datagram.data(), datagram.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
        if (sent >= 0) {
            if (static_cast<std::size_t>(sent) != datagram.size()) {
                throw SocketFailure(socket_error::kNotAllBytesSent,
                                    socket_error::kNotAllBytesSentText);
            }
            return reportMet;
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error == EMSGSIZE) {
            throw SocketFailure(socket_error::kPackageTooBig, socket_error::kPackageTooBigText);
        }
        // A port-unreachable report that arrived after the discard is returned
        // by sendto as ECONNREFUSED before the datagram goes out. It belongs
        // to an earlier datagram: clear it and send again.
        if (error == ECONNREFUSED && !cleared) {
            reportMet = TakeSeparateReports(socket, believed);
            cleared = true;
            continue;
        }
        FailWithErrno(error);
    }
}

bool WaitReadable(Handle socket, int milliseconds) {
    for (;;) {
        pollfd watched{Fd(socket), POLLIN, 0};
        const int ready = ::poll(&watched, 1, milliseconds);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            FailWithErrno(errno);
        }
        return ready > 0;
    }
}

Taken TakeOne(Handle socket, char* buffer, std::size_t capacity, const ReportsAbout& believed) {
    // Reports come first: POLLERR wakes the wait as data does.
    if (TakeSeparateReports(socket, believed)) {
        return Taken::just(Taken::Kind::PortUnreachable);
    }
    for (;;) {
        sockaddr_in source{};
        socklen_t sourceLength = sizeof source;
        // MSG_TRUNC makes recvfrom return the datagram's real length even
        // when it did not fit, so an overlong one can be told apart.
        const ssize_t length = ::recvfrom(Fd(socket), buffer, capacity, MSG_DONTWAIT | MSG_TRUNC,
                                          reinterpret_cast<sockaddr*>(&source), &sourceLength);
        if (length >= 0) {
            if (source.sin_family != AF_INET) {
                return Taken::just(Taken::Kind::OtherReport);
            }
            return Taken::received({ntohl(source.sin_addr.s_addr), ntohs(source.sin_port)},
                                   static_cast<std::size_t>(length));
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error == EAGAIN || error == EWOULDBLOCK) {
            return Taken::just(Taken::Kind::Nothing);
        }
        // A pending socket error from an ICMP report surfaces here once; the
        // matching error-queue entry tells its kind and whom it is about.
        if (TakeSeparateReports(socket, believed)) {
            return Taken::just(Taken::Kind::PortUnreachable);
        }
        if (IsIcmpReport(error)) {
            return Taken::just(Taken::Kind::OtherReport);
        }
        FailWithErrno(error);
    }
}

}  // namespace sockets
