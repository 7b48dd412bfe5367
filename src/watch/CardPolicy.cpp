/*
 * Decides from one server's CardMemory whether its card is posted, edited or left alone, and
 * records the outcome there for the next DecideCard call.
 */
#include "watch/CardPolicy.h"

CardAction DecideCard(const CardMemory& memory, WatchShown shown, const std::string& card,
                      WatchClock::time_point now) {
    if (!memory.messageId) {
        return memory.posting ? CardAction::None : CardAction::Post;
    }
    if (memory.sentShown != shown) {
        return CardAction::Edit;
    }
    if (card == memory.sentCard) {
        return CardAction::None;
    }
    // A new text 59 seconds after the last one gives None, and nothing is kept: the caller has to
    // ask again later.
    if (memory.sentAt && now - *memory.sentAt < kCardEditPeriod) {
        return CardAction::None;
    }
    return CardAction::Edit;
}

void CardTaken(CardMemory& memory, WatchShown shown, std::string card, WatchClock::time_point now,
               std::optional<std::string> postedId) {
    if (postedId) {
        memory.messageId = std::move(postedId);
        memory.posting = false;
    }
    memory.sentCard = std::move(card);
    memory.sentShown = shown;
    memory.sentAt = now;
}

void CardGone(CardMemory& memory) {
    memory = CardMemory{};
}
