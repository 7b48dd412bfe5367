#pragma once

#include <exception>

#include "Text.h"

// A failure that a handler does not catch reaches the default error box with
// this message. Guarded blocks catch it and show their own fixed text instead.
class Failure : public std::exception {
public:
    explicit Failure(Text message) : m_message(std::move(message)) {}

    const Text& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    Text m_message;
};

// A failure of the server channel: "Socket Error # <number>" CR LF <text>.
class SocketFailure : public Failure {
public:
    explicit SocketFailure(int code);
    // Sends that cannot go out whole carry a text of their own and no number.
    SocketFailure(int code, Text message) : Failure(std::move(message)), m_code(code) {}

    int code() const noexcept { return m_code; }

    // The text of a socket error number; empty for a number we have no text for.
    static Text TextOf(int code);

private:
    int m_code;
};
