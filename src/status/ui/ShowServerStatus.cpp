#include "status/ui/ShowServerStatus.h"

#include "status/PlayerColumns.h"
#include "status/StatusPresentation.h"
#include "status/StatusReply.h"
#include "ui/Controls.h"
#include "ui/StringGrid.h"

namespace {

// Each team's players in the server's order, one row per player from row 1
// on. Rows past the grid's last one are kept by the grid but not shown.
void WriteTeam(ui::StringGrid& grid, const std::vector<const PlayerSlot*>& team) {
    int row = 1;
    for (const PlayerSlot* slot : team) {
        for (int column = PlayerColumn::Id; column < PlayerColumn::Address; ++column) {
            grid.setCell(column, row, PlayerCell(*slot, column));
        }
        ++row;
    }
}

void ShowDecoded(const ServerStatus& status, const PlayerTable& players, int listed,
                 const StatusDisplay& display) {
    display.serverInfo.setLines(ServerInfoLines(status));
    const TeamPlayers teams = PlayersByTeam(players, listed);
    WriteTeam(display.grids.igi, teams.igi);
    WriteTeam(display.grids.consp, teams.consp);
    display.igiRoundsWon.setCaption(IgiRoundsWonCaption(status));
    display.conspRoundsWon.setCaption(ConspRoundsWonCaption(status));
}

}  // namespace

ServerStatus ShowServerStatus(const Text& reply, std::vector<Text>& elements, PlayerTable& players,
                              int& listed, const StatusDisplay& display) {
    const PlayerGrids& grids = display.grids;
    // Cleared and written in one batch, each grid repaints only the cells
    // that end up with another text.
    ui::StringGrid::UpdateGuard igiBatch(grids.igi);
    ui::StringGrid::UpdateGuard conspBatch(grids.consp);
    ClearPlayerColumns(grids.igi);
    ClearPlayerColumns(grids.consp);
    ServerStatus status;
    try {
        status = DecodeStatusReply(reply, elements, players);
    } catch (...) {
        // Nothing of the last reply stays beside the failure it is noted as.
        display.serverInfo.clear();
        throw;
    }
    listed = ListedSlots(status);
    ShowDecoded(status, players, listed, display);
    return status;
}
