#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/Text.h"
#include "status/PlayerTable.h"

// What the game server says to "sv listban", read without trusting its
// exact wording, which we do not know: a line is an entry when it holds one
// entry number and one IPv4 address in one of the forms ReadBanLine accepts;
// anything else is kept raw for display and never acted on. The numbers are
// the server's own, the only ones "sv unban" takes: nothing here ever
// computes a position.

struct Ipv4 {
    std::array<std::uint8_t, 4> octets{};

    bool operator==(const Ipv4&) const = default;
    // Dotted, without leading zeros: "10.0.0.5".
    Text text() const;
};

// Every IPv4 address standing on its own in the text (not part of a longer
// run of dotted numbers), in order; each octet 0 .. 255.
std::vector<Ipv4> AddressesIn(const Text& text);

// The one address of a text such as the address column shows (" 3 10.0.0.5",
// "10.0.0.5:26001"); none when it holds none or more than one.
std::optional<Ipv4> SoleAddressIn(const Text& text);

struct BanEntry {
    int number = 0;
    Ipv4 address;
};

// One line of the listing as read: forms "1: 10.0.0.5", "1. 10.0.0.5",
// "[1] 10.0.0.5", "#1 10.0.0.5", "1) 10.0.0.5 Nick", "1 10.0.0.5", the
// address with or without ":port", anything after a blank following it that
// holds no further address. None for every other line.
std::optional<BanEntry> ReadBanLine(const Text& line);

struct BanListingLine {
    Text raw;  // as the server wrote it, without the line break
    std::optional<BanEntry> entry;
};

struct BanListing {
    // Every non-blank line of the replies, in order.
    std::vector<BanListingLine> lines;
    // Any reply came at all.
    bool answered = false;
    // A line says the list is empty ("Ban list is empty").
    bool saysEmpty = false;

    std::vector<BanEntry> entries() const;
    std::vector<Text> unreadableLines() const;
    // Something was read that can be acted on: an entry, or the word that
    // there are none. A listing of nothing but unreadable lines is no
    // listing.
    bool readable() const { return saysEmpty || !entries().empty(); }
    // How many readable entries hold this address.
    int countOf(const Ipv4& address) const;
};

// The listing from the contents of the replies to "sv listban", each of
// which may hold several lines.
BanListing ParseBanListing(const std::vector<Text>& replyContents);

// Whether two reads of the listing cannot both be the same list, each with
// lines lost: a read can lose any line, never make one up or move one. So
// a line one read lacks says nothing, but they disagree when a number both
// list stands with addresses of which neither read's holds the other's,
// when an address both list stands under numbers so (it moved), or when
// one says the list is empty and the other lists entries. An entry listed
// twice in each read is no disagreement.
bool ReadsDisagree(const BanListing& one, const BanListing& other);

// Which entry "sv unban" should name to lift the ban of `address` (a text
// holding one IPv4 address): the number of the one readable entry with that
// address. Refused, with the reason in words, when the listing came not or
// cannot be read, when the address is no address, when no entry or more than
// one holds it, when an unreadable line holds it too (it may be a second
// entry in a form we do not read), or when the entry's number is listed
// twice. Unreadable lines without the address do not stop a unique match.
struct UnbanChoice {
    std::optional<int> entry;
    Text refusal;  // empty when an entry was chosen
};
UnbanChoice ChooseUnbanEntry(const BanListing& listing, const Text& address);

// Whether the player number still belongs to the nick in a freshly decoded
// status: at least one of the `listed` slots has that number, and every slot
// with it has that nick.
bool NumberStillBelongsTo(const PlayerTable& players, int listed, int number, const Text& nick);
