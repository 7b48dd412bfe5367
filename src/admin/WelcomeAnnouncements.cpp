/*
 * Decides who is greeted and builds the greeting datagram. TakeSnapshot fills a list of ids that
 * the caller owns and empties; NicksToGreet later compares the same player table, as it stands by
 * then, with that list. Both go through BoundedListed, so neither reads past the table.
 */
#include "admin/WelcomeAnnouncements.h"

#include <algorithm>
#include <cstddef>

#include "base/Translation.h"

namespace {

std::size_t BoundedListed(int listed) {
    // Clamped before the cast, since a negative count would become a huge unsigned one: -3 gives
    // 0, 70 gives kPlayerSlots.
    return static_cast<std::size_t>(std::clamp(listed, 0, kPlayerSlots));
}

bool IsRecorded(const WelcomeList& recorded, const Text& id) {
    return std::find(recorded.begin(), recorded.end(), id) != recorded.end();
}

}  // namespace

Text AnnouncementFor(const Text& nick) {
    // The greeting is in the owner's language, as the players on the server
    // most likely share it.
    return "/lo announce (\"" + WithArg(Tr("Welcome", "Witaj %1 ;)"), nick) + "\")";
}

bool IsGreetable(const Text& nick) {
    if (nick.empty() || nick == " ") {
        return false;
    }
    // The cast matters where char is signed: byte 0xC5 would be -59 there and be taken for a
    // control character.
    return std::none_of(nick.begin(), nick.end(),
                        [](char c) { return c == '"' || static_cast<unsigned char>(c) < 32; });
}

void TakeSnapshot(const PlayerTable& players, int listed, WelcomeList& recorded) {
    const std::size_t count = BoundedListed(listed);
    for (std::size_t i = 0; i < count; ++i) {
        const Text& id = players[i].id;
        // The lookup also sees ids added earlier in this loop, so a duplicate within the table is
        // recorded once.
        if (!id.empty() && !IsRecorded(recorded, id)) {
            recorded.push_back(id);
        }
    }
}

std::vector<Text> NicksToGreet(const PlayerTable& players, int listed,
                               const WelcomeList& recorded) {
    std::vector<Text> nicks;
    const std::size_t count = BoundedListed(listed);
    for (std::size_t i = 0; i < count; ++i) {
        const PlayerSlot& slot = players[i];
        // An empty id counts as never recorded, whatever the list holds.
        const bool known = !slot.id.empty() && IsRecorded(recorded, slot.id);
        if (!known && IsGreetable(slot.nick)) {
            nicks.push_back(slot.nick);
        }
    }
    return nicks;
}
