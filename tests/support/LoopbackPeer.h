#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// A UDP socket on 127.0.0.1 that stands in for the game server (or for a
// stranger) in tests of the channel. One file per system implements it.
class LoopbackPeer {
public:
    // Bound to `port` on 127.0.0.1; 0 lets the system choose.
    explicit LoopbackPeer(std::uint16_t port = 0);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    std::uint16_t port() const;

    // Sends to 127.0.0.1 at `port` (the channel's local port).
    void sendTo(std::uint16_t port, const std::string& bytes) const;

    struct Datagram {
        std::string bytes;
        std::uint16_t sourcePort = 0;
    };
    // The next datagram, waiting at most `wait`.
    std::optional<Datagram> receive(
        std::chrono::milliseconds wait = std::chrono::milliseconds(1000)) const;

private:
    std::intptr_t m_socket;
};

// A loopback port with nobody behind it: the system answers datagrams to it
// with ICMP port unreachable.
std::uint16_t ClosedLoopbackPort();

// Wine runs the Windows tests here; where it differs from Windows itself a
// test says so and skips.
bool RunningUnderWine();
