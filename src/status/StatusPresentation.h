#pragma once

#include <vector>

#include "base/Text.h"
#include "status/PlayerTable.h"
#include "status/StatusReply.h"

// What the window shows of a decoded status reply, as plain texts, so that
// every front end (the window's memo, grids and labels, the command-line
// query) presents a reply the same way.

// The server information lines, from "Info o serwerze:" to the password flag.
std::vector<Text> ServerInfoLines(const ServerStatus& status);

// The captions under each team's players.
Text IgiRoundsWonCaption(const ServerStatus& status);
Text ConspRoundsWonCaption(const ServerStatus& status);

// The listed players (slots 0 .. listed-1) of each team, each in the server's
// order. A player whose team is not "IGI" counts as Consp, as the lower grid
// takes everyone the upper one does not.
struct TeamPlayers {
    std::vector<const PlayerSlot*> igi;
    std::vector<const PlayerSlot*> consp;
};
TeamPlayers PlayersByTeam(const PlayerTable& players, int listed);

// The title of a player column (PlayerColumn) and a player's cell in it; the
// address column has no cell in a slot and gives the empty text.
const Text& PlayerColumnTitle(int column);
const Text& PlayerCell(const PlayerSlot& slot, int column);
