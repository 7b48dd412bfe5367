#pragma once

#include <array>

#include "base/Text.h"

inline constexpr int kAddressSlots = 100;

// Players' network addresses by player id, refilled by every address lookup.
using AddressTable = std::array<Text, kAddressSlots>;
