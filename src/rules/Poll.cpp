/*
 * Turns the text of a status reply into a Poll. The poll starts with nothing but its time and is
 * filled only once the text is recognised, decoded without a Failure and its player count found in
 * range. Each earlier exit returns it as Unanswered() made it, so a bad reply looks the same as no
 * reply.
 */
#include "rules/RuleEngine.h"

#include <cstdint>

#include "base/Failure.h"
#include "base/IntegerText.h"
#include "status/StatusReply.h"

namespace rules {

Poll Unanswered(WallTime at) {
    Poll poll;
    poll.at = at;
    return poll;
}

namespace {

// Text that does not parse and negative numbers both give none, and the caller picks the fallback:
// rounds and player numbers become 0, while a ping stays none so that it is not mistaken for a
// ping of 0.
std::optional<int> NumberOrNone(const Text& text) {
    std::int32_t value = 0;
    if (!TryTextToInt(text, value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Poll PollFromReply(WallTime at, const Text& reply) {
    Poll poll = Unanswered(at);
    if (!IsStatusAnswer(reply)) {
        return poll;
    }
    std::vector<Text> elements;
    PlayerTable table;
    ServerStatus status;
    try {
        status = DecodeStatusReply(reply, elements, table);
    } catch (const Failure&) {
        // A reply cut short or with a field that is no number: not whole,
        // so nothing is decided on what it seemed to say.
        return poll;
    }
    // Must precede the reserve and the loop below: a negative count cast to std::size_t would
    // become enormous, and the count also bounds the index into the table.
    if (status.playerCount < 0 || status.playerCount > kPlayerSlots) {
        return poll;
    }
    // Set only here, after the last early return.
    poll.whole = true;
    poll.map = status.mapName;
    poll.timeLeft = status.timeOnMap;
    poll.roundsIgi = NumberOrNone(status.igiRoundsWon).value_or(0);
    poll.roundsConsp = NumberOrNone(status.conspRoundsWon).value_or(0);
    poll.playerCount = status.playerCount;
    poll.players.reserve(static_cast<std::size_t>(status.playerCount));
    for (int i = 0; i < status.playerCount; ++i) {
        const PlayerSlot& slot = table[static_cast<std::size_t>(i)];
        PolledPlayer player;
        player.number = NumberOrNone(slot.id).value_or(0);
        player.nick = slot.nick;
        player.ping = NumberOrNone(slot.ping);
        player.team = slot.team;
        poll.players.push_back(std::move(player));
    }
    return poll;
}

}  // namespace rules
