#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// cpp-httplib's accept loop (Server::listen_after_bind) gives up on most
// failed accepts: it closes the listening socket and returns false, and the
// exporter would then stop serving for good. Some failures pass by
// themselves (descriptors or buffers short for a moment, a client that reset
// its connection before it was taken), so the exporter keeps a second
// descriptor of the listening socket and starts the library's loop again on
// it after a short pause; any other failure ends serving with its reason.

// A failed accept, as the system told it.
struct AcceptError {
    int code = 0;
    // It may pass: try again after a pause.
    bool passing = false;
    std::string text;
};

// The system's error of the last failed socket call on this thread
// (errno, WSAGetLastError()), as an AcceptError.
AcceptError LastAcceptError();

// `code`, a system error number of accept(), classified.
AcceptError AcceptErrorOf(int code);

// A second descriptor of `listening` that stays open when the library closes
// its own; INVALID_SOCKET when the system gives none.
socket_t DuplicateListeningSocket(socket_t listening);

// Closes a descriptor from DuplicateListeningSocket.
void CloseListeningSocket(socket_t listening);

// Makes every accept on `listening` fail from now on, as a broken socket
// would: the tests' way of failing the accept loop.
void BreakListeningSocket(socket_t listening);

// A socket whose accept fails at once, with an error that may pass on
// Linux (EOPNOTSUPP, as for a connection gone bad before it was taken): the
// tests' way of failing one run of the accept loop. INVALID_SOCKET when the
// system gives none.
socket_t SocketWhoseAcceptFails();

// The steps of the loop, each its own function so that the tests can play
// the library's part.
struct AcceptLoopSteps {
    // Runs the library's loop until it ends; true when stop() ended it.
    std::function<bool()> listen;
    // Whether the server is being stopped.
    std::function<bool()> stopping;
    std::function<AcceptError()> lastError;
    // Hands the library a fresh descriptor of the listening socket; false
    // when there is none.
    std::function<bool()> reopen;
    std::function<void(std::chrono::milliseconds)> pause;
    std::function<void(const std::string&)> log;
};

// The pause before the library's loop starts again after a passing failure.
inline constexpr std::chrono::milliseconds kAcceptRetryPause{50};

// Runs the loop until it is stopped (nothing) or fails for good (the
// reason).
std::optional<std::string> RunAcceptLoop(const AcceptLoopSteps& steps);
