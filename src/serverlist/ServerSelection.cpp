#include "ServerSelection.h"

#include "ComboBox.h"
#include "Controls.h"

void SelectServer(const ServerSelectionContext& s) {
    s.FailureCount = 0;
    s.LoggedIn = false;

    const int k = s.serverChoice.itemIndex();
    if (k >= 0 && k < kServerSlots) {
        s.target.address.setText(s.ServerTable.ServerAddresses[static_cast<std::size_t>(k)]);
        s.target.port.setText(s.ServerTable.ServerPorts[static_cast<std::size_t>(k)]);
    }

    s.PlayerTable.fill(PlayerSlot{});
    s.ListedPlayers = 0;

    // The addresses belong to the previous server's players; left in place
    // they would stand beside the new server's players.
    s.AddressTable.fill(Text());
    ClearAddressColumn(s.grids);
}
