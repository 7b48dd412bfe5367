/*
 * Titles and empties the cells of the two player grids. Row 0 holds the titles, so both clearing
 * functions start at row 1.
 */
#include "status/ui/PlayerGrids.h"

#include "status/PlayerColumns.h"
#include "status/StatusPresentation.h"
#include "ui/StringGrid.h"

void WritePlayerHeaders(const PlayerGrids& grids) {
    for (ui::StringGrid* grid : grids.both()) {
        for (int col = 0; col < PlayerColumn::kCount; ++col) {
            grid->setCell(col, 0, PlayerColumnTitle(col));
        }
    }
}

void ClearPlayerColumns(ui::StringGrid& grid) {
    // The bound stops short of Address, so the clearing done by each accepted poll leaves the
    // address cells standing.
    for (int col = 0; col < PlayerColumn::Address; ++col) {
        for (int row = 1; row < grid.rowCount(); ++row) {
            grid.setCell(col, row, Text());
        }
    }
}

void ClearAddressColumn(const PlayerGrids& grids) {
    for (ui::StringGrid* grid : grids.both()) {
        ui::StringGrid::UpdateGuard batch(*grid);
        for (int row = 1; row < grid->rowCount(); ++row) {
            grid->setCell(PlayerColumn::Address, row, Text());
        }
    }
}
