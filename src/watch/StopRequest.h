#pragma once

// A request to stop from outside: SIGTERM (systemd's stop) or SIGINT
// (Ctrl+C) on Linux, the console's close or Ctrl+C on Windows. It is only
// noted; zorbalin-watch's loop looks at it, stops polling and gives what
// waits to be sent a few seconds to go. One file per system:
// StopRequestPosix.cpp, StopRequestWindows.cpp.

// Takes those signals or events away from their default action, which ends
// the program at once.
void CatchStopRequests();

// Whether one came since CatchStopRequests().
bool StopRequested();
