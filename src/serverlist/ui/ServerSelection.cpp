#include "serverlist/ui/ServerSelection.h"

#include "ui/ComboBox.h"
#include "ui/Controls.h"

void SelectServer(const ServerSelectionContext& s) {
    s.failureCount = 0;
    s.loggedIn = false;

    const int k = s.serverChoice.itemIndex();
    if (k >= 0 && k < kServerSlots) {
        s.target.address.setText(s.serverTable.serverAddresses[static_cast<std::size_t>(k)]);
        s.target.port.setText(s.serverTable.serverPorts[static_cast<std::size_t>(k)]);
    }

    s.playerTable.fill(PlayerSlot{});
    s.listedPlayers = 0;

    // The addresses belong to the previous server's players; left in place
    // they would stand beside the new server's players.
    s.addressTable.fill(Text());
    ClearAddressColumn(s.grids);
}
