#include "Failure.h"

SocketFailure::SocketFailure(int code)
    : Failure("Socket Error # " + std::to_string(code) + "\r\n" + TextOf(code)), m_code(code) {}

Text SocketFailure::TextOf(int /*code*/) {
    return {};
}
