#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "query/ServerAddress.h"
#include "watch/CardPolicy.h"
#include "watch/Destination.h"
#include "watch/Transport.h"
#include "watch/WatchConfig.h"

// Discord's webhook: every event as a message of its own, and one status card
// per server of the list, posted once and then edited in place as CardPolicy
// decides. The cards' memory (which message each one is, what it last
// showed) is kept here, and their ids go to the state file (CardIds.h)
// whenever one changes, so that a restart edits the cards it posted. It hears
// of its requests' answers on the transport's thread, the polls come on the
// watcher's: the memory is kept under a lock.
// How long cards wait after their post was refused as unauthorised or unknown.
inline constexpr std::chrono::hours kRefusedCardsPause{1};

class DiscordDestination : public Destination, private DeliveryListener {
public:
    struct Cards {
        std::vector<ServerAddress> servers;
        // Where their message ids are kept; empty: nowhere.
        std::string idsPath;
    };

    using Clock = std::function<WatchClock::time_point()>;

    // Reads the ids the state file holds. `clock` times the cards' edits and
    // pauses; the tests give their own.
    DiscordDestination(
        const DestinationConfig& config, Transport& transport, Cards cards, Logger logger,
        Clock clock = [] { return WatchClock::now(); });

    void tell(const WatchEvent& event, const EventText& text, const ServerFacts& facts) override;
    // An administration report is an alert as an event is.
    void report(const AdminReport& report, const EventText& text,
                const ServerFacts& facts) override;
    // The server's card as it is now, posted or edited if CardPolicy says so.
    void polled(std::size_t server, const ServerFacts& facts) override;
    // The text as an alert.
    void test(const EventText& text, std::chrono::system_clock::time_point now) override;
    std::vector<LogField> summary() const override;

private:
    struct Card {
        CardMemory memory;
        WatchShown shown = WatchShown::Waiting;
    };

    void sending(Delivery& delivery) override;
    void taken(const Delivery& delivery, const std::string& answer) override;
    std::optional<Delivery> gone(Delivery delivery) override;
    void refused(const Delivery& delivery, int status) override;
    // With the lock held.
    void saveIds();

    std::string m_shown;
    Cards m_cardSetup;
    Logger m_logger;
    Transport& m_transport;
    std::size_t m_endpoint = 0;
    Clock m_clock;
    std::mutex m_mutex;
    std::vector<Card> m_cards;
    // A post of a card refused as unauthorised or unknown: the webhook was
    // deleted or its token changed. Until then no card is posted, so that
    // every poll of every server does not ask again what Discord counts
    // as an invalid request (and blocks the address for, past a limit).
    std::optional<WatchClock::time_point> m_cardsPausedUntil;
};
