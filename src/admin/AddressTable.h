#pragma once

#include <array>
#include <vector>

#include "Text.h"

inline constexpr int kAddressSlots = 100;

// Players' network addresses by player id, refilled by every address lookup.
using AddressTable = std::array<Text, kAddressSlots>;

// Ids recorded at the last snapshot of the welcome cycle, in insertion order.
using WelcomeList = std::vector<Text>;
