#include <signal.h>

#include <csignal>

#include "watch/StopRequest.h"

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

void NoteStop(int) {
    g_stopRequested = 1;
}

}  // namespace

void CatchStopRequests() {
    struct sigaction action {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    // Interrupted waits go on by themselves; the loop looks at the request
    // at least twice a second.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool StopRequested() {
    return g_stopRequested != 0;
}
