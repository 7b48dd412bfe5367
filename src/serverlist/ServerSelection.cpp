#include "ServerSelection.h"

#include "ComboBox.h"
#include "Controls.h"
#include "StringGrid.h"

namespace {
constexpr int kAddressColumn = 6;
}

void SelectServer(ServerSelectionContext& s) {
    s.FailureCount = 0;
    s.LoggedIn = false;

    const int k = s.serverChoice.itemIndex();
    if (k >= 0 && k < kServerSlots) {
        s.targetAddress.setText(s.ServerTable.ServerAddresses[static_cast<std::size_t>(k)]);
        s.targetPort.setText(s.ServerTable.ServerPorts[static_cast<std::size_t>(k)]);
    }

    s.PlayerTable.fill(PlayerSlot{});
    s.ListedPlayers = 0;

    // The addresses belong to the previous server's players; left in place
    // they would stand beside the new server's players.
    s.AddressTable.fill(Text());
    for (ui::StringGrid* grid : {&s.igiGrid, &s.conspGrid}) {
        ui::StringGrid::UpdateGuard batch(*grid);
        for (int row = 1; row < grid->rowCount(); ++row) {
            grid->setCell(kAddressColumn, row, Text());
        }
    }
}
