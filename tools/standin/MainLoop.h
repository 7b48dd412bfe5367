#pragma once

#include "standin/Console.h"
#include "standin/StandinServer.h"

namespace standin {

// Runs the console on standard input, the signals read from `signals` and a
// simulation step every `stepMs` (none when 0) until a signal or "quit" ends
// the program. The end of standard input ends nothing.
void Serve(StandinServer& server, Console& console, int signals, int stepMs);

}  // namespace standin
