#pragma once

#include <httplib.h>

// How many connections may wait for the exporter's accept: enough for the
// scrapes of a large Prometheus that arrive together.
inline constexpr int kListenBacklog = 1024;

// Debian's cpp-httplib listens with a backlog of 5, fixed in its compiled
// library; a burst of scrapes past it would wait for the client's TCP retry,
// a second or more. Listening again on the bound socket widens it. Where the
// library is compiled with the project (Windows), the backlog is set at
// compile time instead and this does nothing.
void WidenListenBacklog(socket_t listening);

// The options of the exporter's listening socket. The port is its own: a
// second exporter started on it fails at once (Debian's cpp-httplib would set
// SO_REUSEPORT on Linux, where two processes then share the port and each
// gets part of the scrapes). On Linux SO_REUSEADDR still lets a restarted
// exporter take the port while its old connections wind down; Windows
// claims it with SO_EXCLUSIVEADDRUSE.
void OwnListeningPort(socket_t listening);
