/*
 * Turns the contents of one lookup's finger replies into a table of texts indexed by player id,
 * which the grids' id cells are then looked up in.
 */
#include "admin/AddressLookup.h"

#include <cstddef>
#include <cstdint>

#include "base/IntegerText.h"

namespace {

bool IsAddressSlot(std::int32_t id) {
    return id >= 0 && id < kAddressSlots;
}

}  // namespace

int FingerIdOf(const Text& content) {
    std::int32_t id = 0;
    if (content.size() >= 2 && TryTextToInt(content.substr(1, 2), id)) {
        return id;
    }
    // "(7)" gives "7)", which is no integer, so the single digit 7 counts; "(12)" has already
    // returned 12.
    if (content.size() >= 2 && content[1] >= '0' && content[1] <= '9') {
        return content[1] - '0';
    }
    return 0;
}

bool WalkFingerReplies(const std::vector<Text>& contents, AddressTable& table) {
    for (Text& entry : table) {
        entry.clear();
    }
    // Only every second content, from the second on, is read as a player's
    // line, and the last content never is.
    bool anyTaken = false;
    // Adding to the index, not subtracting from the size, keeps empty contents from wrapping; six
    // contents give indexes 1 and 3.
    for (std::size_t index = 1; index + 1 < contents.size(); index += 2) {
        const Text& content = contents[index];
        if (content.empty()) {
            continue;
        }
        anyTaken = true;
        const int id = FingerIdOf(content);
        // A repeated id overwrites the earlier line.
        if (IsAddressSlot(id)) {
            table[static_cast<std::size_t>(id)] = content.substr(0, content.size() - 1);
        }
    }
    return anyTaken;
}

std::optional<Text> AddressForIdCell(const AddressTable& table, const Text& idCell) {
    std::int32_t id = 0;
    if (!TryTextToInt(idCell, id)) {
        return std::nullopt;
    }
    // Empty text blanks the cell, whereas nullopt marks one that is no number.
    if (!IsAddressSlot(id)) {
        return Text();
    }
    return table[static_cast<std::size_t>(id)];
}
