#pragma once

#include <cstdint>

#include "base/Text.h"

// The one UDP conversation with the game server that every exchange shares:
// status polls, login, commands, the address lookup and announcements.
// Replies are not matched to requests; a receive takes the next datagram from
// the destination, whichever exchange caused it.
class ServerChannel {
public:
    virtual ~ServerChannel() = default;

    // Destination of later sends, and the only source receives accept.
    virtual void setHost(const Text& host) = 0;
    virtual void setPort(std::int32_t port) = 0;
    virtual const Text& host() const = 0;
    virtual std::int32_t port() const = 0;

    // Sends the text's bytes as one datagram. The host is resolved anew on
    // every send. Datagrams already waiting from the destination are discarded
    // first, so a reply left over from an earlier exchange is never taken for
    // the answer to this one. Fails with a SocketFailure.
    virtual void send(const Text& datagram) = 0;

    // The next datagram from the destination, waiting at most the receive
    // time-out in all; the empty text when none comes. Blocks the thread and
    // processes no window events. Fails with a SocketFailure.
    virtual Text receive() = 0;
};
