#pragma once

#include <array>

#include "base/Text.h"

inline constexpr int kServerSlots = 31;

// The server list as loaded at start-up: place i of each list holds one field
// of entry i. Never changed during a run.
struct ServerTable {
    std::array<Text, kServerSlots> serverNames;
    std::array<Text, kServerSlots> serverAddresses;
    std::array<Text, kServerSlots> serverPorts;
};
