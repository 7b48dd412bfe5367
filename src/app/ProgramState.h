#pragma once

#include <cstdint>

#include "AddressTable.h"
#include "PlayerTable.h"
#include "ServerTable.h"
#include "WelcomeList.h"

// The state of one run, apart from the window: it exists before the window is
// created and outlives it. Everything starts empty, false or 0.
struct ProgramState {
    ::ServerTable ServerTable;
    ::PlayerTable PlayerTable;
    ::AddressTable AddressTable;
    bool LoggedIn = false;
    std::int32_t FailureCount = 0;
    ::WelcomeList WelcomeList;
    bool SnapshotPhase = false;
    // How many slots of PlayerTable the last decoded status reply listed
    // (0 after a server selection); the welcome cycle looks at these only.
    int ListedPlayers = 0;
};
