#include "exporter/AcceptLoop.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

AcceptError LastAcceptError() {
    return AcceptErrorOf(errno);
}

AcceptError AcceptErrorOf(int code) {
    // Short of descriptors or memory, a connection gone before it was
    // taken, and the network errors that Linux passes on from the new
    // connection (accept(2) says to treat them as EAGAIN).
    bool passing = false;
    switch (code) {
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
        case ECONNABORTED:
        case ECONNRESET:
        case EINTR:
        case EAGAIN:
        case EPROTO:
        case EPERM:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
        case ETIMEDOUT:
            passing = true;
            break;
        default:
            break;
    }
    return {.code = code, .passing = passing, .text = std::strerror(code)};
}

socket_t DuplicateListeningSocket(socket_t listening) {
    const int copy = ::dup(listening);
    return copy < 0 ? INVALID_SOCKET : copy;
}

void CloseListeningSocket(socket_t listening) {
    if (listening != INVALID_SOCKET) {
        ::close(listening);
    }
}

void BreakListeningSocket(socket_t listening) {
    // A shut down listening socket fails every accept with EINVAL.
    (void)::shutdown(listening, SHUT_RDWR);
}

socket_t SocketWhoseAcceptFails() {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    return s < 0 ? INVALID_SOCKET : s;
}
