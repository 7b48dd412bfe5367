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
