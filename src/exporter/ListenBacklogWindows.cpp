#include "exporter/ListenBacklog.h"

// The header-only cpp-httplib of the Windows build listens with
// kListenBacklog already (CPPHTTPLIB_LISTEN_BACKLOG, set by CMake).
void WidenListenBacklog(socket_t) {}

void OwnListeningPort(socket_t listening) {
    const int yes = 1;
    (void)::setsockopt(listening, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                       reinterpret_cast<const char*>(&yes), sizeof yes);
}
