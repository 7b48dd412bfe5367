#pragma once

#include <vector>

#include "admin/WelcomeList.h"
#include "base/Text.h"
#include "status/PlayerTable.h"

// The welcome cycle alternates between a snapshot, which records the ids of
// the players listed now, and an announcement round three seconds later,
// which greets every listed player whose id was not recorded. Only the slots
// of the last decoded status reply count as listed (`listed`, 0 .. 65; values
// outside are bounded): slots beyond keep players who have left.
// Ids are compared as texts, byte for byte.

// The announcement datagram for one player:
// /lo announce ("Witaj <nick> ;)")
Text AnnouncementFor(const Text& nick);

// Whether a nick can go into an announcement: not empty, not a single blank,
// and free of the double quote that would end the announced text and of
// control characters (below 32). Letters above 127 are fine.
bool IsGreetable(const Text& nick);

// Appends to `recorded` the non-empty ids of slots 0 .. listed-1 that it does
// not hold yet, in slot order.
void TakeSnapshot(const PlayerTable& players, int listed, WelcomeList& recorded);

// The nicks to greet, in slot order: those of slots 0 .. listed-1 whose id is
// not recorded (an empty id never is) and whose nick is greetable. Two slots
// with the same unrecorded id are both greeted.
std::vector<Text> NicksToGreet(const PlayerTable& players, int listed, const WelcomeList& recorded);
