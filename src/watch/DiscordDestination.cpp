/*
 * Turns events, reports and tests into webhook alerts, and polls into one status card per server.
 * An alert goes straight to the transport. A card passes through DecideCard, is queued, and is
 * rebuilt in sending just before it leaves. Its answer comes back through taken, gone or refused,
 * which update the memory that the next poll decides from. Polls and answers arrive on different
 * threads, so after construction the cards and their pause are touched only under m_mutex.
 */
#include "watch/DiscordDestination.h"

#include "base/Failure.h"
#include "watch/CardIds.h"
#include "watch/Messages.h"

// m_cards is sized from m_cardSetup, not from the parameter already moved from; this works because
// the class declares m_cardSetup before m_cards.
DiscordDestination::DiscordDestination(const DestinationConfig& config, Transport& transport,
                                       Cards cards, Logger logger, Clock clock)
    : m_shown(config.url.shown()),
      m_cardSetup(std::move(cards)),
      m_logger(std::move(logger)),
      m_transport(transport),
      m_clock(std::move(clock)),
      m_cards(m_cardSetup.servers.size()) {
    if (!m_cardSetup.idsPath.empty()) {
        const CardIds ids = LoadCardIds(m_cardSetup.idsPath);
        // Ids are matched by the server's key, not by its place in the list, so a reordered list
        // still finds its messages. A server with no saved id keeps an empty messageId, which
        // sending turns into a post.
        for (std::size_t i = 0; i < m_cardSetup.servers.size(); ++i) {
            const auto found = ids.find(CardKey(m_cardSetup.servers[i]));
            if (found != ids.end()) {
                m_cards[i].memory.messageId = found->second;
            }
        }
    }
    // The transport gets a plain pointer to this object, so the object has to live as long as
    // answers can still be reported to it.
    m_endpoint = m_transport.addEndpoint(config.url, this);
}

void DiscordDestination::tell(const WatchEvent& /*event*/, const EventText& text,
                              const ServerFacts& /*facts*/) {
    m_transport.send(m_endpoint, AlertDelivery({.method = "POST",
                                                .headers = {{"Content-Type", "application/json"}},
                                                .body = DiscordAlert(text)}));
}

void DiscordDestination::report(const AdminReport& /*report*/, const EventText& text,
                                const ServerFacts& /*facts*/) {
    m_transport.send(m_endpoint, AlertDelivery({.method = "POST",
                                                .headers = {{"Content-Type", "application/json"}},
                                                .body = DiscordAlert(text)}));
}

void DiscordDestination::test(const EventText& text,
                              std::chrono::system_clock::time_point /*now*/) {
    m_transport.send(m_endpoint, AlertDelivery({.method = "POST",
                                                .headers = {{"Content-Type", "application/json"}},
                                                .body = DiscordAlert(text)}));
}

// `server` indexes m_cards, so it must be a position in the list given at construction. The card's
// text is made before the lock is taken, which keeps an answer from waiting for it.
void DiscordDestination::polled(std::size_t server, const ServerFacts& facts) {
    std::string card = DiscordCard(facts);
    Delivery delivery;
    {
        const std::lock_guard lock(m_mutex);
        Card& state = m_cards[server];
        const WatchClock::time_point now = m_clock();
        if (m_cardsPausedUntil && now < *m_cardsPausedUntil) {
            return;
        }
        const CardAction action = DecideCard(state.memory, facts.state.shown, card, now);
        if (action == CardAction::None) {
            return;
        }
        // Marks the post as under way in the memory DecideCard reads; a refusal, or an answer
        // without an id, clears the mark.
        if (action == CardAction::Post) {
            state.memory.posting = true;
        }
        state.shown = facts.state.shown;
        delivery = DiscordCardDelivery(server, action, state.memory.messageId, std::move(card));
    }
    // Sent after the lock is released: m_mutex is not recursive, and a transport that called back
    // from within send would deadlock on it.
    m_transport.send(m_endpoint, std::move(delivery));
}

std::vector<LogField> DiscordDestination::summary() const {
    if (m_cardSetup.idsPath.empty()) {
        return {};
    }
    return {{"cards", m_cardSetup.idsPath}};
}

// A retried card comes through here again, since the sender pops it anew. Only the action is
// decided afresh; the text stays the one that was queued.
void DiscordDestination::sending(Delivery& delivery) {
    if (delivery.kind != Delivery::Kind::Card) {
        return;
    }
    // The card as its memory says now: a post answered meanwhile makes this
    // an edit.
    const std::lock_guard lock(m_mutex);
    const Card& card = m_cards[delivery.server];
    const CardAction action = card.memory.messageId ? CardAction::Edit : CardAction::Post;
    delivery = DiscordCardDelivery(delivery.server, action, card.memory.messageId,
                                   std::move(delivery.body));
}

void DiscordDestination::taken(const Delivery& delivery, const std::string& answer) {
    if (delivery.kind != Delivery::Kind::Card) {
        return;
    }
    const std::lock_guard lock(m_mutex);
    Card& card = m_cards[delivery.server];
    const bool posted = delivery.method == "POST";
    std::optional<std::string> id = posted ? DiscordMessageId(answer) : std::nullopt;
    if (posted && !id) {
        // Taken, but with no id there is nothing to edit: the next update
        // posts again rather than never showing anything.
        card.memory.posting = false;
        return;
    }
    // An edit passes no id on, for its message stays the same; only a post brings one that has to
    // be saved.
    CardTaken(card.memory, card.shown, delivery.body, m_clock(), id);
    if (posted) {
        saveIds();
    }
}

std::optional<Delivery> DiscordDestination::gone(Delivery delivery) {
    if (delivery.kind != Delivery::Kind::Card) {
        return std::nullopt;
    }
    m_logger(LogLevel::Info, "status card deleted, posting it anew",
             {{"endpoint", m_shown + delivery.urlSuffix}});
    const std::lock_guard lock(m_mutex);
    Card& card = m_cards[delivery.server];
    CardGone(card.memory);
    saveIds();
    // This post is decided here and not in polled, so it is marked as under way here too.
    card.memory.posting = true;
    return DiscordCardDelivery(delivery.server, CardAction::Post, std::nullopt,
                               std::move(delivery.body));
}

// Every refused card loses its posting mark, but only 401, 403 and 404 pause the cards; a 400
// leaves the next poll to decide. Alerts do not look at the pause.
void DiscordDestination::refused(const Delivery& delivery, int status) {
    if (delivery.kind != Delivery::Kind::Card) {
        return;
    }
    const std::lock_guard lock(m_mutex);
    m_cards[delivery.server].memory.posting = false;
    if (status != 401 && status != 403 && status != 404) {
        return;
    }
    const WatchClock::time_point now = m_clock();
    // Logged only when no pause is running, yet each such refusal moves the end: refused at 10:00,
    // cards wait until 11:00, and another refusal at 10:05 makes it 11:05 without a second line.
    if (!m_cardsPausedUntil || now >= *m_cardsPausedUntil) {
        m_logger(LogLevel::Error, "status cards refused, none posted for an hour",
                 {{"endpoint", m_shown}, {"status", std::to_string(status)}});
    }
    m_cardsPausedUntil = now + kRefusedCardsPause;
}

void DiscordDestination::saveIds() {
    if (m_cardSetup.idsPath.empty()) {
        return;
    }
    CardIds ids;
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        if (m_cards[i].memory.messageId) {
            ids[CardKey(m_cardSetup.servers[i])] = *m_cards[i].memory.messageId;
        }
    }
    // A failed save is logged and goes no further: the ids in memory still serve this run, and the
    // exception must not escape into the transport's thread.
    try {
        SaveCardIds(m_cardSetup.idsPath, ids, m_cardSetup.servers);
    } catch (const Failure& failure) {
        m_logger(LogLevel::Error, "card ids not saved",
                 {{"file", m_cardSetup.idsPath}, {"problem", cp1250::ToUtf8(failure.message())}});
    }
}
