#pragma once

#include <array>

#include "base/Text.h"

// One player as the last status replies described him. The texts are kept as
// the server sent them (only Id is normalised to the decimal player number).
struct PlayerSlot {
    Text id;
    Text nick;
    Text kills;
    Text deaths;
    Text ping;
    Text team;  // "IGI" or "Consp"
};

inline constexpr int kPlayerSlots = 65;

// Slots 0..n-1 are overwritten by each decoded reply of n players; the rest
// keep older values until a server selection empties the table.
using PlayerTable = std::array<PlayerSlot, kPlayerSlots>;
