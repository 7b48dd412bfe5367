#pragma once

#include "ui/WidgetsOnly.h"

#include <vector>

#include "base/Text.h"
#include "status/PlayerTable.h"
#include "status/ui/PlayerGrids.h"

struct ServerStatus;

namespace ui {
class Label;
class Memo;
}  // namespace ui

// Where one decoded reply is shown.
struct StatusDisplay {
    ui::Memo& serverInfo;
    PlayerGrids grids;
    ui::Label& igiRoundsWon;
    ui::Label& conspRoundsWon;
};

// An accepted reply decoded into the player table and shown: the server
// information, the players by team in the two grids' player columns and the
// rounds won in the labels give way to this reply's, and `listed` becomes
// the number of its players. Only the cells, lines and labels whose text
// changes are rewritten, so a reply much like the last one repaints little.
// A reply that cannot be decoded leaves the player columns and the
// information empty, and its failure is passed on.
ServerStatus ShowServerStatus(const Text& reply, std::vector<Text>& elements, PlayerTable& players,
                              int& listed, const StatusDisplay& display);
