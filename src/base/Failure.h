#pragma once

#include <exception>

#include "base/Text.h"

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
