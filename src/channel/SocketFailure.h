#pragma once

#include "base/Failure.h"

// A failure of the server channel: "Socket Error # <number>" CR LF <text>.
class SocketFailure : public Failure {
public:
    explicit SocketFailure(int code);
    // Sends that cannot go out whole carry a text of their own and no number.
    SocketFailure(int code, Text message) : Failure(std::move(message)), m_code(code) {}

    int code() const noexcept { return m_code; }

    // The text of a socket error number; empty for a number we have no text for.
    static Text textOf(int code);

private:
    int m_code;
};
