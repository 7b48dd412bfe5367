#include "UdpChannel.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "SocketErrors.h"
#include "SocketFailure.h"

namespace {

using Clock = std::chrono::steady_clock;

// The system refuses a datagram longer than IPv4 can carry (65507 bytes of
// payload) with EMSGSIZE; that send fails with a text of its own.
constexpr const char* kPackageTooBigText = "Package Size Too Big.";
constexpr const char* kNotAllBytesSentText = "Not all bytes sent.";

// Safety valve for the discard before a send: a peer flooding us faster than
// we read must not keep the send from ever happening.
constexpr int kMaxDiscardedDatagrams = 4096;

bool IsLocalhostName(std::string_view host) {
    constexpr std::string_view kName = "localhost";
    if (host.size() != kName.size()) {
        return false;
    }
    for (std::size_t i = 0; i < host.size(); ++i) {
        char c = host[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != kName[i]) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void FailWithErrno(int systemError) {
    throw SocketFailure(socket_error::OfErrno(systemError));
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

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    // Rounded up, so that a wake-up never comes before the deadline and the
    // wait does not end in a burst of zero time-outs.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

sockaddr_in ToSockaddr(std::uint32_t address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(address);
    result.sin_port = htons(port);
    return result;
}

}  // namespace

std::optional<std::uint32_t> ParseDottedDecimal(std::string_view text) {
    std::uint32_t address = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') {
                return std::nullopt;
            }
            ++pos;
        }
        const std::size_t start = pos;
        std::uint32_t value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
            if (value > 255) {
                return std::nullopt;
            }
            ++pos;
        }
        if (pos == start) {
            return std::nullopt;
        }
        address = (address << 8) | value;
    }
    if (pos != text.size()) {
        return std::nullopt;
    }
    return address;
}

UdpChannel::UdpChannel(std::chrono::milliseconds receiveTimeout)
    : m_receiveTimeout(receiveTimeout), m_buffer(kMaxReceivedBytes) {}

UdpChannel::~UdpChannel() {
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

void UdpChannel::setHost(const Text& host) {
    m_host = host;
}

void UdpChannel::setPort(std::int32_t port) {
    m_port = port;
}

std::uint16_t UdpChannel::localPort() const {
    if (m_socket < 0) {
        return 0;
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}

UdpChannel::Endpoint UdpChannel::ResolveDestination() const {
    Endpoint destination;
    if (const auto dotted = ParseDottedDecimal(m_host)) {
        destination.address = *dotted;
    } else if (IsLocalhostName(m_host)) {
        destination.address = INADDR_LOOPBACK;
    } else {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        const int result = ::getaddrinfo(m_host.c_str(), nullptr, &hints, &found);
        if (result != 0) {
            throw SocketFailure(socket_error::OfLookup(result, errno));
        }
        sockaddr_in first{};
        std::memcpy(&first, found->ai_addr, sizeof first);
        ::freeaddrinfo(found);
        destination.address = ntohl(first.sin_addr.s_addr);
    }
    // Port 0 and the unspecified address name no peer. Linux would quietly
    // deliver the latter to this machine; we refuse both the way Winsock does.
    if (m_port < 1 || m_port > 65535 || destination.address == INADDR_ANY) {
        throw SocketFailure(socket_error::kAddressNotAvailable);
    }
    destination.port = static_cast<std::uint16_t>(m_port);
    return destination;
}

void UdpChannel::OpenSocket() {
    if (m_socket >= 0) {
        return;
    }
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
    m_socket = fd;
}

bool UdpChannel::TakeErrorReports() {
    bool portUnreachable = false;
    for (;;) {
        char payload[64];
        alignas(cmsghdr) char control[512];
        iovec chunk{payload, sizeof payload};
        sockaddr_in offender{};
        msghdr message{};
        message.msg_name = &offender;
        message.msg_namelen = sizeof offender;
        message.msg_iov = &chunk;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(m_socket, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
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
            if (report.ee_errno == ECONNREFUSED) {
                portUnreachable = true;
            }
        }
    }
    // Emptying the queue normally clears the pending socket error as well;
    // reading SO_ERROR makes sure, or poll() would keep reporting POLLERR and
    // the next sendto or recvfrom would fail with it.
    int pending = 0;
    socklen_t length = sizeof pending;
    if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 &&
        pending == ECONNREFUSED) {
        portUnreachable = true;
    }
    return portUnreachable;
}

void UdpChannel::DiscardWaiting() {
    if (TakeErrorReports()) {
        m_unreachablePending = true;
    }
    for (int discarded = 0; discarded < kMaxDiscardedDatagrams; ++discarded) {
        const ssize_t got =
            ::recv(m_socket, m_buffer.data(), m_buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (got >= 0 || errno == EINTR) {
            continue;
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            break;
        }
        // A report that came in meanwhile surfaces as the error of this read.
        if (TakeErrorReports() || error == ECONNREFUSED) {
            m_unreachablePending = true;
        }
        if (!IsIcmpReport(error)) {
            break;
        }
    }
    // A report may have come in after the last read.
    if (TakeErrorReports()) {
        m_unreachablePending = true;
    }
}

void UdpChannel::SendTo(const Endpoint& destination, const Text& datagram) {
    const sockaddr_in peer = ToSockaddr(destination.address, destination.port);
    bool reportCleared = false;
    for (;;) {
        const ssize_t sent = ::sendto(m_socket, datagram.data(), datagram.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
        if (sent >= 0) {
            if (static_cast<std::size_t>(sent) != datagram.size()) {
                throw SocketFailure(socket_error::kNotAllBytesSent, kNotAllBytesSentText);
            }
            return;
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error == EMSGSIZE) {
            throw SocketFailure(socket_error::kPackageTooBig, kPackageTooBigText);
        }
        // A port-unreachable report that arrived after the discard is returned
        // by sendto as ECONNREFUSED before the datagram goes out. It belongs
        // to an earlier datagram: keep it for the next receive and send again.
        if (error == ECONNREFUSED && !reportCleared) {
            m_unreachablePending = true;
            TakeErrorReports();
            reportCleared = true;
            continue;
        }
        FailWithErrno(error);
    }
}

void UdpChannel::send(const Text& datagram) {
    const Endpoint destination = ResolveDestination();
    OpenSocket();
    DiscardWaiting();
    SendTo(destination, datagram);
    m_destination = destination;
}

Text UdpChannel::receive() {
    const Clock::time_point deadline = Clock::now() + m_receiveTimeout;
    if (m_unreachablePending) {
        m_unreachablePending = false;
        throw SocketFailure(socket_error::kConnectionReset);
    }
    if (!m_destination || m_socket < 0) {
        std::this_thread::sleep_until(deadline);
        return {};
    }
    for (;;) {
        pollfd watched{m_socket, POLLIN, 0};
        const int ready = ::poll(&watched, 1, MillisecondsUntil(deadline));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            FailWithErrno(errno);
        }
        if (ready == 0) {
            if (Clock::now() >= deadline) {
                return {};
            }
            continue;
        }
        if ((watched.revents & POLLERR) != 0 && TakeErrorReports()) {
            throw SocketFailure(socket_error::kConnectionReset);
        }
        if ((watched.revents & POLLIN) != 0) {
            sockaddr_in source{};
            socklen_t sourceLength = sizeof source;
            // MSG_TRUNC makes recvfrom return the datagram's real length even
            // when it did not fit, so an overlong one can be told apart.
            const ssize_t length =
                ::recvfrom(m_socket, m_buffer.data(), m_buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                           reinterpret_cast<sockaddr*>(&source), &sourceLength);
            if (length < 0) {
                const int error = errno;
                if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
                    // A pending socket error from an ICMP report surfaces here
                    // once; the matching error-queue entry tells its kind.
                    if (TakeErrorReports() || error == ECONNREFUSED) {
                        throw SocketFailure(socket_error::kConnectionReset);
                    }
                    if (!IsIcmpReport(error)) {
                        FailWithErrno(error);
                    }
                }
            } else {
                const Endpoint from{ntohl(source.sin_addr.s_addr), ntohs(source.sin_port)};
                if (source.sin_family == AF_INET && from == *m_destination) {
                    if (static_cast<std::size_t>(length) > kMaxReceivedBytes) {
                        throw SocketFailure(socket_error::kMessageTooLong);
                    }
                    return Text(m_buffer.data(), static_cast<std::size_t>(length));
                }
                // From some other source: dropped, and the wait goes on.
            }
        }
        if (Clock::now() >= deadline) {
            return {};
        }
    }
}
