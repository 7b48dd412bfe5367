#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Text.h"
#include "query/ServerAddress.h"
#include "status/WatchedServer.h"
#include "watch/CardPolicy.h"
#include "watch/Delivery.h"
#include "watch/Destination.h"

// What zorbalin-watch sends, built as pure functions of the server's watch
// state: the words of each event, which every destination shares, and
// Discord's messages (the status card, the alerts) as the bytes of each
// request, for DiscordDestination to queue (and for --once to print); each
// other destination builds its own request in its own file. Texts a person
// reads are Polish through Tr(), the tray's own where it says the same
// (down, back, joined, the state); what came from the server or the list is
// put in as plain text, without its control characters. UTF-8 JSON out.

// Discord's limits on an embed (characters, as Discord counts them).
inline constexpr std::size_t kDiscordTitleLimit = 256;
inline constexpr std::size_t kDiscordFieldValueLimit = 1024;
inline constexpr std::size_t kDiscordEmbedLimit = 6000;

// The colours of the card's states: green, amber, red, grey.
inline constexpr int kCardAnswering = 0x2ecc71;
inline constexpr int kCardNotAnswering = 0xf39c12;
inline constexpr int kCardDown = 0xe74c3c;
inline constexpr int kCardWaiting = 0x95a5a6;

// The status card, a webhook message of one embed: the list's name as its
// title, the state as its colour and word, the map, the players x/y, the
// time left, each team's nicks (cut with "…" to fit the field, the rest
// counted), and the last answer's time as the embed's timestamp. Mentions
// are switched off, so a nick like "@everyone" pings nobody, and Discord's
// markdown in nicks is escaped.
std::string DiscordCard(const ServerFacts& facts);

// The characters of an embed Discord counts towards its 6000: title,
// description, field names and values, footer text. For the tests.
std::size_t DiscordEmbedLength(const std::string& card);

// The words of one event, for every destination.
EventText TextOfEvent(const WatchEvent& event, const ServerFacts& facts);

// The words of one administration report, for every destination.
EventText TextOfReport(const AdminReport& report, const ServerFacts& facts);

// The words of --test's message to every endpoint.
EventText TestText();

// An alert as a Discord message of its own: the title in bold, the sentence,
// mentions off.
std::string DiscordAlert(const EventText& text);

// One HTTP request's method, headers and body; the URL is the endpoint's.
struct OutgoingRequest {
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// The status card as the request its action needs: a post waits for the
// message (?wait=true), whose id the answer gives; an edit patches
// /messages/ID.
Delivery DiscordCardDelivery(std::size_t server, CardAction action,
                             const std::optional<std::string>& messageId, std::string card);

// An alert or a notification as a request of its own.
Delivery AlertDelivery(OutgoingRequest request);

// The id of the message a post with ?wait=true created; nothing when the
// answer holds none.
std::optional<std::string> DiscordMessageId(const std::string& answer);

// The seconds a 429 answer of Discord's asks to wait ("retry_after").
std::optional<double> DiscordRetryAfter(const std::string& answer);
