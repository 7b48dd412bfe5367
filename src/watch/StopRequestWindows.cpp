#include <windows.h>

#include <atomic>

#include "watch/StopRequest.h"

namespace {

std::atomic<bool> g_stopRequested{false};

// Ctrl+C, Ctrl+Break, the console closed, the user logging off, the system
// shutting down: each gives the loop its moment to stop.
BOOL WINAPI NoteStop(DWORD) {
    g_stopRequested = true;
    return TRUE;
}

}  // namespace

void CatchStopRequests() {
    SetConsoleCtrlHandler(NoteStop, TRUE);
}

bool StopRequested() {
    return g_stopRequested.load();
}
