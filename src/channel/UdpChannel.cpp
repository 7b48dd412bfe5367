#include "channel/UdpChannel.h"

#include <thread>

#include "base/Strings.h"
#include "channel/SocketErrors.h"
#include "channel/SocketFailure.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kLoopback = 0x7F000001u;  // 127.0.0.1
constexpr std::uint32_t kUnspecified = 0;         // 0.0.0.0

// Safety valve for the discard before a send: a peer flooding us faster than
// we read must not keep the send from ever happening.
constexpr int kMaxDiscardedDatagrams = 4096;

bool IsLocalhostName(std::string_view host) {
    return EqualsIgnoringAsciiCase(host, "localhost");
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
    if (m_socket != sockets::kNoSocket) {
        sockets::Close(m_socket);
    }
}

void UdpChannel::setHost(const Text& host) {
    m_host = host;
}

void UdpChannel::setPort(std::int32_t port) {
    m_port = port;
}

std::uint16_t UdpChannel::localPort() const {
    return m_socket == sockets::kNoSocket ? 0 : sockets::LocalPort(m_socket);
}

sockets::Endpoint UdpChannel::resolveDestination() const {
    sockets::Endpoint destination;
    if (const auto dotted = ParseDottedDecimal(m_host.bytes())) {
        destination.address = *dotted;
    } else if (IsLocalhostName(m_host.bytes())) {
        destination.address = kLoopback;
    } else if (m_host.empty()) {
        // Some systems' look-ups take the empty name for this machine; it
        // names no server.
        throw SocketFailure(socket_error::kHostNotFound);
    } else {
        destination.address = sockets::LookUp(m_host);
    }
    // Port 0 and the unspecified address name no peer. Linux would quietly
    // deliver the latter to this machine; we refuse both the way Winsock does.
    if (m_port < 1 || m_port > 65535 || destination.address == kUnspecified) {
        throw SocketFailure(socket_error::kAddressNotAvailable);
    }
    destination.port = static_cast<std::uint16_t>(m_port);
    return destination;
}

void UdpChannel::openSocket() {
    if (m_socket == sockets::kNoSocket) {
        m_socket = sockets::OpenUdp();
    }
}

void UdpChannel::discardWaiting(const sockets::ReportsAbout& believed) {
    if (sockets::TakeSeparateReports(m_socket, believed)) {
        m_unreachablePending = true;
    }
    try {
        for (int discarded = 0; discarded < kMaxDiscardedDatagrams; ++discarded) {
            const sockets::Taken taken =
                sockets::TakeOne(m_socket, m_buffer.data(), m_buffer.size(), believed);
            if (taken.kind == sockets::Taken::Kind::Nothing) {
                break;
            }
            if (taken.kind == sockets::Taken::Kind::PortUnreachable) {
                m_unreachablePending = true;
            }
        }
    } catch (const SocketFailure&) {
        // Whatever keeps the socket from reading will fail the send or the
        // receive that follows, with its own error.
    }
    // A report may have come in after the last read.
    if (sockets::TakeSeparateReports(m_socket, believed)) {
        m_unreachablePending = true;
    }
}

void UdpChannel::send(const Text& datagram) {
    const sockets::Endpoint destination = resolveDestination();
    openSocket();
    // What waits may be a report about the last destination (the datagram
    // that went there before) or about this one.
    const sockets::ReportsAbout believed{.last = m_destination, .next = destination};
    discardWaiting(believed);
    if (sockets::SendTo(m_socket, destination, datagram, believed)) {
        m_unreachablePending = true;
    }
    m_destination = destination;
}

Text UdpChannel::receive() {
    const Clock::time_point deadline = Clock::now() + m_receiveTimeout;
    if (m_unreachablePending) {
        m_unreachablePending = false;
        throw SocketFailure(socket_error::kConnectionReset);
    }
    if (!m_destination || m_socket == sockets::kNoSocket) {
        // Some systems' sleeps end a little early; the wait is the whole time.
        while (Clock::now() < deadline) {
            std::this_thread::sleep_until(deadline);
        }
        return {};
    }
    for (;;) {
        if (!sockets::WaitReadable(m_socket, MillisecondsUntil(deadline))) {
            if (Clock::now() >= deadline) {
                return {};
            }
            continue;
        }
        const sockets::Taken taken = sockets::TakeOne(m_socket, m_buffer.data(), m_buffer.size(),
                                                      {.last = m_destination, .next = {}});
        switch (taken.kind) {
            case sockets::Taken::Kind::PortUnreachable:
                throw SocketFailure(socket_error::kConnectionReset);
            case sockets::Taken::Kind::Datagram:
                if (taken.source == *m_destination) {
                    if (taken.length > kMaxReceivedBytes) {
                        throw SocketFailure(socket_error::kMessageTooLong);
                    }
                    return Text(m_buffer.data(), taken.length);
                }
                break;  // from some other source: dropped, and the wait goes on
            case sockets::Taken::Kind::Nothing:
            case sockets::Taken::Kind::OtherReport:
                break;
        }
        if (Clock::now() >= deadline) {
            return {};
        }
    }
}
