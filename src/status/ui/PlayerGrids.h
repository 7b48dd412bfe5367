#pragma once

#include "ui/WidgetsOnly.h"

#include <array>

namespace ui {
class StringGrid;
}  // namespace ui

// The two player grids: team IGI's players in the upper one, the others in
// the lower one. Both have the columns of PlayerColumn and a header row.
struct PlayerGrids {
    ui::StringGrid& igi;
    ui::StringGrid& consp;

    std::array<ui::StringGrid*, 2> both() const { return {&igi, &consp}; }
};

// Writes the column titles into the header row of both grids.
void WritePlayerHeaders(const PlayerGrids& grids);

// Empties every column but the address one in the player rows of a grid.
void ClearPlayerColumns(ui::StringGrid& grid);

// Empties the address column in the player rows of both grids.
void ClearAddressColumn(const PlayerGrids& grids);
