#pragma once

#include <string>

#include "exporter/TargetList.h"

// GET /sd: the targets list as Prometheus' HTTP service discovery reads it,
// [{"targets":["HOST:PORT"],"labels":{"list_name":"..."}}, ...], one group
// per server so that each carries its own name (a plain list's servers have
// none; a server listed twice is given once, with its first name). The
// label is not server_name: that is igi2_server_info's label for
// the name the server gives itself, which a target label of the same name
// would push aside to exported_server_name. UTF-8: the names of a .cfg list
// are converted. Without a list, []. So one file, the window's own list, is
// both what may be probed and what Prometheus scrapes.
std::string ServiceDiscoveryJson(const TargetList& targets);

// The Content-Type Prometheus asks of it.
inline constexpr char kServiceDiscoveryContentType[] = "application/json";
