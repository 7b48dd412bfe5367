// Whatever the server answers "sv listban", through the reading the tab and
// the lifting of bans whose time is up rely on: no crash, and every entry it
// reads holds what it says. An unban goes out only with the number of the one
// entry holding the address, so the choice is checked against the listing
// without the choosing code.
//
// The input is the replies' contents, the pieces between 0x1E bytes (one
// piece is one reply, which may hold several lines).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "admin/BanListing.h"

namespace {

constexpr char kPieceEnd = '\x1e';

std::vector<Text> Pieces(const Text& input) {
    std::vector<Text> pieces(1);
    for (const char c : input) {
        if (c == kPieceEnd) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

bool Holds(const std::vector<Ipv4>& addresses, const Ipv4& address) {
    for (const Ipv4& seen : addresses) {
        if (seen == address) {
            return true;
        }
    }
    return false;
}

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// An entry read from a line: its address is in the line, reads back from
// its own text, and the line reads to the same entry again.
void CheckEntry(const BanListingLine& line) {
    const BanEntry& entry = *line.entry;
    Require(entry.number >= 0);
    Require(Holds(AddressesIn(line.raw), entry.address));
    Require(SoleAddressIn(entry.address.text()) == entry.address);
    const std::optional<BanEntry> again = ReadBanLine(line.raw);
    Require(again && again->number == entry.number && again->address == entry.address);
}

// A chosen entry is the listing's one entry with the address, and no other
// entry has its number.
void CheckChoice(const BanListing& listing, const Text& address) {
    const UnbanChoice choice = ChooseUnbanEntry(listing, address);
    Require(choice.entry.has_value() == choice.refusal.empty());
    if (!choice.entry) {
        return;
    }
    Require(listing.answered && listing.readable());
    const std::optional<Ipv4> wanted = SoleAddressIn(address);
    Require(wanted.has_value());
    int holding = 0;
    int withNumber = 0;
    for (const BanEntry& entry : listing.entries()) {
        holding += entry.address == *wanted ? 1 : 0;
        if (entry.number == *choice.entry) {
            ++withNumber;
            Require(entry.address == *wanted);
        }
    }
    Require(holding == 1 && withNumber == 1 && listing.countOf(*wanted) == 1);
    for (const Text& raw : listing.unreadableLines()) {
        Require(!Holds(AddressesIn(raw), *wanted));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text input(reinterpret_cast<const char*>(data), size);
    const std::vector<Text> replies = Pieces(input);
    const BanListing listing = ParseBanListing(replies);
    Require(listing.answered);

    std::size_t read = 0;
    for (const BanListingLine& line : listing.lines) {
        Require(!line.raw.empty());
        if (line.entry) {
            CheckEntry(line);
            ++read;
            CheckChoice(listing, line.entry->address.text());
        }
    }
    Require(read == listing.entries().size());
    Require(read + listing.unreadableLines().size() == listing.lines.size());

    // The address a ban was recorded with is the register's text, not the
    // server's; any text may stand there.
    CheckChoice(listing, input);
    for (const Text& reply : replies) {
        CheckChoice(listing, reply);
    }
    // No listing at all refuses every address.
    Require(!ChooseUnbanEntry(ParseBanListing({}), input).entry);
    return 0;
}
