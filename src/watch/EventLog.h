#pragma once

#include <string>

#include "logfmt/Log.h"
#include "query/ServerAddress.h"
#include "status/WatchedServer.h"

// The log line of one event of one server (logfmt/Log.h): the event as its
// message, the server's listed name and address, and what goes with the
// event (the nicks that joined, the reason it stopped answering).
LogEntry EventLine(const ServerAddress& server, const WatchedServer& state,
                   const WatchEvent& event);

// What --once prints for one server after its one poll: its state, and with
// an answer the map and players, or else the reason there was none.
std::string StateLine(const ServerAddress& server, const WatchedServer& state);
