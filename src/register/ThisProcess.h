#pragma once

#include <cstdint>

#include "base/Text.h"

namespace reg {

// This process's id and the machine's host name (empty when the system does
// not say). One file per system: ThisProcessPosix.cpp, ThisProcessWindows.cpp.
std::int64_t ThisProcessId();
Text ThisHostName();

// How a program names itself as the holder of a ban lease: the program, its
// process id and the host, "zorbalin 4711@desk", so that whoever reads the
// file sees which running program lifts a server's bans.
Text LeaseHolderName(const Text& program);

}  // namespace reg
