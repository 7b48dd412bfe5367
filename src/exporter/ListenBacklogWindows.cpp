#include "exporter/ListenBacklog.h"

// The header-only cpp-httplib of the Windows build listens with
// kListenBacklog already (CPPHTTPLIB_LISTEN_BACKLOG, set by CMake).
void WidenListenBacklog(socket_t) {}
