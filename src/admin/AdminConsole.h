#pragma once

#include <functional>
#include <optional>

#include "base/Text.h"

// How the administration core speaks to one game server. The window's
// channel, aimed at the server the window shows, is one console
// (WindowConsole, src/admin/ui/); a program that logs in by itself and keeps
// to one server is another (ServiceConsole). The core touches no socket and
// no control.
class AdminConsole {
public:
    virtual ~AdminConsole() = default;

    // Whether the server has accepted this console's login.
    virtual bool loggedIn() const = 0;

    // Points the console at its server before an exchange the user asked
    // for. None once aimed; otherwise what the console told the user of why
    // the server cannot be reached, and nothing may be sent.
    virtual std::optional<Text> aimForUser() = 0;
    // The same before a run the program started by itself: a Failure, its
    // message saying why, when the server cannot be reached.
    virtual void aim() = 0;

    // Sends one administration command (its text, without the leading "/")
    // and hands each reply's content to `reply` as it comes, until the server
    // falls silent, within ReadReplies' bounds. A channel's failure
    // propagates as a Failure.
    virtual void command(const Text& text,
                         const std::function<void(const Text& content)>& reply) = 0;

    // Reads and drops whatever the server still sends for an earlier
    // exchange (a late datagram of a finger walk), until it falls silent, so
    // that the next command's replies are its own.
    virtual void drain() = 0;

    // Asks for the server's status with the status query: its one reply, the
    // empty text when none came.
    virtual Text status() = 0;
};
