#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "channel/ServerChannel.h"
#include "channel/Sockets.h"

// A dotted IPv4 address of exactly four decimal numbers 0 to 255 (leading
// zeros allowed and read as decimal, so "010.000.000.001" is 10.0.0.1), in
// host byte order; nothing for any other text. The system's own parsers read
// a leading zero as octal and accept shortened forms, which is why the
// channel parses these addresses itself before falling back to a look-up.
std::optional<std::uint32_t> ParseDottedDecimal(std::string_view text);

// The server channel over one system UDP socket (IPv4, never connected).
// The socket is created at the first send and bound by the system to an
// ephemeral port then; it lives as long as the channel.
class UdpChannel final : public ServerChannel {
public:
    static constexpr std::chrono::milliseconds kDefaultReceiveTimeout{700};
    // The largest datagram a receive returns; a longer one fails the receive.
    static constexpr std::size_t kMaxReceivedBytes = 8192;

    explicit UdpChannel(std::chrono::milliseconds receiveTimeout = kDefaultReceiveTimeout);
    ~UdpChannel() override;
    UdpChannel(const UdpChannel&) = delete;
    UdpChannel& operator=(const UdpChannel&) = delete;

    void setHost(const Text& host) override;
    void setPort(std::int32_t port) override;
    const Text& host() const override { return m_host; }
    std::int32_t port() const override { return m_port; }

    // Resolves host() and checks port() (1 to 65535; any other port fails with
    // socket error 10049 like an unusable destination), discards what is
    // waiting on the socket, then sends.
    void send(const Text& datagram) override;

    // Waits at most the receive time-out in all. Before the first successful
    // send there is no destination: the wait runs out and gives the empty
    // text.
    Text receive() override;

    std::chrono::milliseconds receiveTimeout() const { return m_receiveTimeout; }

    // The local UDP port the system chose at the first send; 0 before it.
    std::uint16_t localPort() const;

private:
    sockets::Endpoint resolveDestination() const;
    void openSocket();
    void discardWaiting(const sockets::ReportsAbout& believed);

    sockets::Handle m_socket = sockets::kNoSocket;
    Text m_host;
    std::int32_t m_port = 0;
    std::chrono::milliseconds m_receiveTimeout;
    // Where the last datagram went: the only source a receive accepts.
    std::optional<sockets::Endpoint> m_destination;
    // A port-unreachable report found while discarding before a send; the
    // next receive fails with it, as it would have without the discard.
    bool m_unreachablePending = false;
    std::vector<char> m_buffer;
};
