#pragma once

#include "ui/WidgetsOnly.h"

#include <cstdint>

#include "admin/AddressTable.h"
#include "admin/WelcomeList.h"
#include "serverlist/ServerTable.h"
#include "status/PlayerTable.h"

// The state of one run, apart from the window: it exists before the window is
// created and outlives it. Everything starts empty, false or 0.
struct ProgramState {
    ServerTable serverTable;
    PlayerTable playerTable;
    AddressTable addressTable;
    bool loggedIn = false;
    std::int32_t failureCount = 0;
    WelcomeList welcomeList;
    bool snapshotPhase = false;
    // How many slots of PlayerTable the last decoded status reply listed
    // (0 after a server selection); the welcome cycle looks at these only.
    int listedPlayers = 0;
};
