#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/Text.h"

// The little the UDP channel needs from the system's sockets, one file per
// system behind it (SocketsPosix.cpp, SocketsWindows.cpp). Every function that fails throws a
// SocketFailure with the Winsock error number users know; what the systems
// report differently (a closed port, a datagram longer than the buffer) comes
// out the same here.
namespace sockets {

// A socket: a file descriptor or a Winsock SOCKET.
using Handle = std::intptr_t;
inline constexpr Handle kNoSocket = -1;

struct Endpoint {
    std::uint32_t address = 0;  // IPv4, host byte order
    std::uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;
};

// The destinations whose port-unreachable reports the channel believes: the
// one its last datagram went to and the one it is about to send to. A report
// about any other address, or one that does not come from the host it is
// about, is not the server's own word (a stray or forged ICMP message): it is
// dropped, so that nobody can make a healthy server look gone. Systems whose
// sockets do not say what a report is about believe every report.
struct ReportsAbout {
    std::optional<Endpoint> last;
    std::optional<Endpoint> next;

    bool covers(const Endpoint& endpoint) const { return endpoint == last || endpoint == next; }
};

// An IPv4 UDP socket, not bound yet (the system binds it to an ephemeral port
// at the first send), whose reads never block.
Handle OpenUdp();
void Close(Handle socket);

// The local port the system chose; 0 before the first send.
std::uint16_t LocalPort(Handle socket);

// The first IPv4 address of a name through the system's look-up, which
// blocks while it runs.
std::uint32_t LookUp(const Text& host);

// Sends one datagram. True when, instead of going out at once, the send met
// the report that an earlier datagram's destination port was unreachable (the
// datagram has gone out since): the caller keeps that report for its next
// receive. Fails with "Package Size Too Big." for a datagram longer than IPv4
// carries and "Not all bytes sent." for a partial send.
bool SendTo(Handle socket, const Endpoint& destination, const Text& datagram,
            const ReportsAbout& believed);

// Waits at most `milliseconds` for something to take; true when there is.
bool WaitReadable(Handle socket, int milliseconds);

// What taking one waiting item gave.
struct Taken {
    enum class Kind {
        Nothing,          // nothing was waiting
        Datagram,         // `length` bytes from `source` in the buffer
        PortUnreachable,  // an earlier datagram's destination port was closed
        OtherReport,      // another report about an earlier datagram; ignored
    };
    Kind kind = Kind::Nothing;
    Endpoint source;
    // The datagram's real length; above the buffer's capacity when it did not
    // fit (the buffer then holds its first part).
    std::size_t length = 0;

    static Taken just(Kind kind) {
        Taken taken;
        taken.kind = kind;
        return taken;
    }
    static Taken received(const Endpoint& source, std::size_t length) {
        Taken taken;
        taken.kind = Kind::Datagram;
        taken.source = source;
        taken.length = length;
        return taken;
    }
};

// Takes one waiting datagram or report without waiting; a port-unreachable
// report that `believed` does not cover comes out as OtherReport. Fails with
// the system's error for anything else.
Taken TakeOne(Handle socket, char* buffer, std::size_t capacity, const ReportsAbout& believed);

// Clears the reports about earlier datagrams that a system keeps apart from
// the datagrams; true when one that `believed` covers said a destination port
// was unreachable. Systems that hand such reports to TakeOne have none and
// give false.
bool TakeSeparateReports(Handle socket, const ReportsAbout& believed);

}  // namespace sockets
