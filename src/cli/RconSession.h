#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "base/Text.h"
#include "channel/UdpChannel.h"
#include "query/ExitStatus.h"
#include "query/ServerAddress.h"

// How a run ended: an exit status and, unless it is kAnswered, what went
// wrong in plain words. Besides the failures of any exchange, a login can be
// refused and a command's replies can go on without end.
struct RconOutcome {
    int status = exit_status::kAnswered;
    Text problem;
};

// One remote-administration run: a login, then the commands one by one.
// Texts are Windows-1250, as they go over the wire.
struct RconRequest {
    ServerAddress server;
    Text password;
    std::vector<Text> commands;
    // How long the login waits for its answer, and the silence that ends the
    // replies to a command.
    std::chrono::milliseconds timeout = UdpChannel::kDefaultReceiveTimeout;
};

// Logs in with the window's rule (an answer of exactly 65 characters is
// acceptance), then sends each command and hands the content of each of its
// replies, framing stripped, to `print` until the server stays silent for
// the time-out, within the bounds of ReplyLimits::forTimeout(timeout); replies
// that do not end within them are a failure of their own. A run of commands
// is paced as the window's repeat list is. Nothing is sent after a refused
// login or a failure. Never throws.
RconOutcome RunRcon(const RconRequest& request, const std::function<void(const Text&)>& print);
