#pragma once

#include <optional>
#include <vector>

#include "admin/AddressTable.h"
#include "base/Text.h"

// The command datagram whose replies list the players' network addresses.
inline constexpr char kFingerDatagram[] = "/sv finger";

// The player id at the front of a finger reply content: its 2nd and 3rd
// characters (as far as the content reaches) when they are an integer text,
// else the 2nd character when it is a decimal digit, else 0. The result can
// be negative ("-5"); it is never above 99.
int FingerIdOf(const Text& content);

// Refills `table` from the contents of one lookup's replies, in the order of
// arrival. All 100 entries are cleared first. Of indexes 0 .. size-2 the odd
// ones are examined (the last content never is); each non-empty one is stored
// without its last character at its id, a later one replacing an earlier one.
// An id outside 0 .. 99 has no entry: such a content is not stored.
// Returns whether any examined content was non-empty; the address column of
// the grids is then cleared before it is refilled.
bool WalkFingerReplies(const std::vector<Text>& contents, AddressTable& table);

// The new text of a grid row's address cell, given the row's id cell.
// nullopt when the id cell is no integer text (an empty row keeps its cell);
// the table's entry for an id 0 .. 99, empty when the lookup found none; and
// the empty text for any other id, which can have no address either.
std::optional<Text> AddressForIdCell(const AddressTable& table, const Text& idCell);
