#pragma once

#include "standin/Console.h"

namespace standin {

// Takes SIGINT, SIGTERM, SIGUSR1 and SIGUSR2 away from their default actions
// and returns the descriptor the main loop reads them from; -1 when it
// cannot be made. Called before the server's thread exists, so that no
// thread takes them the default way. SIGPIPE is ignored.
int TakeSignals();

// Reads one signal from `descriptor` and acts on it: SIGUSR1 toggles
// silence, SIGUSR2 closes or reopens the port. False when the signal ends
// the program (SIGINT, SIGTERM), once the console has said so.
bool HandleSignal(int descriptor, Console& console);

}  // namespace standin
