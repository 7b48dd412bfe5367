#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "status/ServerWatch.h"

// When one server's status card in Discord is posted and when it is edited in
// place: one card per server, posted once (its message id then kept, in the
// state file across restarts), edited at once when the state changes and
// otherwise at most once a minute, and only when what it shows changed. A
// card deleted in the channel (404 to an edit) is posted anew. Plain code
// over the caller's time.

inline constexpr std::chrono::seconds kCardEditPeriod{60};

struct CardMemory {
    std::optional<std::string> messageId;
    // What the channel shows now: the card last sent, its state, and when.
    std::string sentCard;
    std::optional<WatchShown> sentShown;
    std::optional<WatchClock::time_point> sentAt;
    // A post is under way; no second one starts until it is answered.
    bool posting = false;
};

enum class CardAction { None, Post, Edit };

// What to do with the card `card` of state `shown` at `now`.
CardAction DecideCard(const CardMemory& memory, WatchShown shown, const std::string& card,
                      WatchClock::time_point now);

// The endpoint took the card: a post gave its message id.
void CardTaken(CardMemory& memory, WatchShown shown, std::string card, WatchClock::time_point now,
               std::optional<std::string> postedId);

// An edit found no message: it was deleted, and the next card is posted anew.
void CardGone(CardMemory& memory);
