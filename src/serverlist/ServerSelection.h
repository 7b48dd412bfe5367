#pragma once

#include <cstdint>

#include "AddressTable.h"
#include "PlayerGrids.h"
#include "PlayerTable.h"
#include "ServerTable.h"
#include "ServerTarget.h"

namespace ui {
class ComboBox;
}  // namespace ui

struct ServerSelectionContext {
    const ui::ComboBox& serverChoice;
    ServerTarget target;
    PlayerGrids grids;
    const ::ServerTable& ServerTable;
    ::PlayerTable& PlayerTable;
    ::AddressTable& AddressTable;
    std::int32_t& FailureCount;
    bool& LoggedIn;
    int& ListedPlayers;
};

// Retargets the poll to the chosen server and starts afresh with it: no
// login, no failures, no players. Nothing is sent; the next poll tick uses the
// new target. While no item is chosen (a typed text that begins no name) the
// target stays the last chosen server.
void SelectServer(const ServerSelectionContext& selection);
