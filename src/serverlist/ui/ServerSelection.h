#pragma once

#include "ui/WidgetsOnly.h"

#include <cstdint>

#include "admin/AddressTable.h"
#include "serverlist/ServerTable.h"
#include "status/PlayerTable.h"
#include "status/ui/PlayerGrids.h"
#include "status/ui/ServerTarget.h"

namespace ui {
class ComboBox;
}  // namespace ui

struct ServerSelectionContext {
    const ui::ComboBox& serverChoice;
    ServerTarget target;
    PlayerGrids grids;
    const ServerTable& serverTable;
    PlayerTable& playerTable;
    AddressTable& addressTable;
    std::int32_t& failureCount;
    bool& loggedIn;
    int& listedPlayers;
};

// Retargets the poll to the chosen server and starts afresh with it: no
// login, no failures, no players. Nothing is sent; the next poll tick uses the
// new target. While no item is chosen (a typed text that begins no name) the
// target stays the last chosen server.
void SelectServer(const ServerSelectionContext& selection);
