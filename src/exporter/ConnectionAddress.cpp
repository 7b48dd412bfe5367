// PeerOf and LocalOf, alike on both systems: httplib.h brings each one's
// socket headers (Winsock's on Windows, which names socklen_t too).
#include "exporter/ConnectionIo.h"

namespace {

// The address that getpeername or getsockname gave, as text; empty and -1
// when the call failed.
void AddressOf(bool given, const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    port = -1;
    if (given && address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (given && address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

}  // namespace

void PeerOf(socket_t connection, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const bool given =
        ::getpeername(connection, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    AddressOf(given, address, ip, port);
}

void LocalOf(socket_t connection, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const bool given =
        ::getsockname(connection, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    AddressOf(given, address, ip, port);
}
