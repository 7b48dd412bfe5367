/*
 * Turns the replies to "sv listban" into lines with or without a readable entry, and picks the one
 * entry number that can lift a given ban. ParseBanListing cuts the replies into lines and passes
 * each through ReadBanLine, which shares its cursor-moving readers for digits and addresses with
 * AddressesIn. ReadsDisagree and ChooseUnbanEntry then work on finished listings alone, and
 * ChooseUnbanEntry refuses at the first check that fails. NumberStillBelongsTo stands apart: it
 * holds a player number against a decoded status table. Nothing here keeps state between calls.
 */
#include "admin/BanListing.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>

#include "base/IntegerText.h"
#include "base/Strings.h"
#include "base/Translation.h"

namespace {

// Five digits end at 99999, so the value DigitsAt adds up cannot overflow a 32-bit int.
constexpr std::size_t kMostNumberDigits = 5;
constexpr std::size_t kMostPortDigits = 5;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The run of at most `most` digits at `at`, moving `at` past it; none when
// there is no digit there or the run is longer.
std::optional<int> DigitsAt(const Text& text, std::size_t& at, std::size_t most) {
    // The whole run is measured before its length is judged, so an overlong one is refused instead
    // of cut: with `most` 3, "1234" gives none, not 123. On a refusal `at` stays where it was.
    std::size_t end = at;
    while (end < text.size() && IsDigit(text[end])) {
        ++end;
    }
    if (end == at || end - at > most) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = at; i < end; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    at = end;
    return value;
}

// An address starting at `at`, which must not continue a number before it;
// on success `at` moves past it. A run of dotted numbers longer than four,
// or one that goes on with digits, is no address.
std::optional<Ipv4> AddressAt(const Text& text, std::size_t& at) {
    if (at > 0 && (IsDigit(text[at - 1]) || text[at - 1] == '.')) {
        return std::nullopt;
    }
    Ipv4 address;
    // The reading moves a copy, so a refusal halfway leaves the caller's position unchanged.
    std::size_t pos = at;
    for (std::size_t k = 0; k < 4; ++k) {
        if (k > 0) {
            if (pos >= text.size() || text[pos] != '.') {
                return std::nullopt;
            }
            ++pos;
        }
        const std::optional<int> octet = DigitsAt(text, pos, 3);
        if (!octet || *octet > 255) {
            return std::nullopt;
        }
        address.octets[k] = static_cast<std::uint8_t>(*octet);
    }
    // A full stop with no digit after it may follow: "10.0.0.5." still holds an address, while
    // "10.0.0.5.7" holds none.
    if (pos < text.size() && (IsDigit(text[pos]) || (text[pos] == '.' && pos + 1 < text.size() &&
                                                     IsDigit(text[pos + 1])))) {
        return std::nullopt;
    }
    at = pos;
    return address;
}

std::size_t SkipBlanks(const Text& text, std::size_t at) {
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    return at;
}

bool SaysEmpty(const Text& line) {
    const Text lower = AsciiLower(line);
    // The address test keeps a ban line whose nick contains "empty" from passing for the word that
    // there are no bans.
    return (lower.find("empty") != Text::npos || lower.find("no bans") != Text::npos) &&
           AddressesIn(line).empty();
}

std::vector<Text> SplitLines(const Text& content) {
    std::vector<Text> lines;
    Text line;
    for (char c : content) {
        // CR LF ends a line twice and leaves an empty one between, which ParseBanListing drops as
        // blank.
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(std::move(line));
    return lines;
}

}  // namespace

Text Ipv4::text() const {
    return IntToText(octets[0]) + "." + IntToText(octets[1]) + "." + IntToText(octets[2]) + "." +
           IntToText(octets[3]);
}

std::vector<Ipv4> AddressesIn(const Text& text) {
    std::vector<Ipv4> found;
    for (std::size_t at = 0; at < text.size();) {
        if (IsDigit(text[at])) {
            std::size_t pos = at;
            if (const auto address = AddressAt(text, pos)) {
                found.push_back(*address);
                at = pos;
                continue;
            }
        }
        ++at;
    }
    return found;
}

std::optional<Ipv4> SoleAddressIn(const Text& text) {
    const std::vector<Ipv4> found = AddressesIn(text);
    // The same address written twice counts as two, so it gives none.
    if (found.size() != 1) {
        return std::nullopt;
    }
    return found.front();
}

std::optional<BanEntry> ReadBanLine(const Text& rawLine) {
    const Text line = Trimmed(rawLine);
    std::size_t at = 0;
    const bool bracket = at < line.size() && line[at] == '[';
    if (at < line.size() && (line[at] == '#' || line[at] == '[')) {
        ++at;
    }
    const std::optional<int> number = DigitsAt(line, at, kMostNumberDigits);
    if (!number) {
        return std::nullopt;
    }
    // After ":", ")" or "]" the address may follow at once; after a bare
    // number or "." a blank must part them, or "1.10.0.0.5" would be read.
    bool closed = false;
    if (bracket) {
        if (at >= line.size() || line[at] != ']') {
            return std::nullopt;
        }
        ++at;
        closed = true;
    } else if (at < line.size() && (line[at] == ':' || line[at] == ')')) {
        ++at;
        closed = true;
    } else if (at < line.size() && line[at] == '.') {
        ++at;
    }
    const std::size_t blanks = SkipBlanks(line, at);
    if (blanks == at && !closed) {
        return std::nullopt;
    }
    at = blanks;
    if (at >= line.size() || !IsDigit(line[at])) {
        return std::nullopt;
    }
    const std::optional<Ipv4> address = AddressAt(line, at);
    if (!address) {
        return std::nullopt;
    }
    // The port is checked for one to five digits and then dropped: ":99999" passes, a bare ":"
    // refuses the line.
    if (at < line.size() && line[at] == ':') {
        ++at;
        if (!DigitsAt(line, at, kMostPortDigits)) {
            return std::nullopt;
        }
    }
    if (at < line.size()) {
        if (!IsBlank(line[at]) || !AddressesIn(line.substr(at)).empty()) {
            return std::nullopt;
        }
    }
    return BanEntry{.number = *number, .address = *address};
}

std::vector<BanEntry> BanListing::entries() const {
    std::vector<BanEntry> read;
    for (const BanListingLine& line : lines) {
        if (line.entry) {
            read.push_back(*line.entry);
        }
    }
    return read;
}

std::vector<Text> BanListing::unreadableLines() const {
    std::vector<Text> raw;
    for (const BanListingLine& line : lines) {
        if (!line.entry) {
            raw.push_back(line.raw);
        }
    }
    return raw;
}

int BanListing::countOf(const Ipv4& address) const {
    int count = 0;
    for (const BanListingLine& line : lines) {
        if (line.entry && line.entry->address == address) {
            ++count;
        }
    }
    return count;
}

BanListing ParseBanListing(const std::vector<Text>& replyContents) {
    BanListing listing;
    // A reply with empty content counts as an answer too. The listing is then answered but not
    // readable, which ChooseUnbanEntry refuses with a different reason.
    listing.answered = !replyContents.empty();
    for (const Text& content : replyContents) {
        for (const Text& raw : SplitLines(content)) {
            if (Trimmed(raw).empty()) {
                continue;
            }
            BanListingLine line{.raw = raw, .entry = ReadBanLine(raw)};
            // Such a line sets the flag and is still stored without an entry, so unreadableLines
            // returns it as well.
            if (!line.entry && SaysEmpty(raw)) {
                listing.saysEmpty = true;
            }
            listing.lines.push_back(std::move(line));
        }
    }
    return listing;
}

namespace {

std::uint32_t AddressKey(const Ipv4& address) {
    std::uint32_t key = 0;
    for (const std::uint8_t octet : address.octets) {
        key = key << 8 | octet;
    }
    return key;
}

// For each key both maps hold, whether one value set holds the other.
template <class Key, class Value>
bool NestedWhereBoth(const std::map<Key, std::set<Value>>& one,
                     const std::map<Key, std::set<Value>>& other) {
    for (const auto& [key, values] : one) {
        const auto same = other.find(key);
        if (same == other.end()) {
            continue;
        }
        const std::set<Value>& others = same->second;
        // std::includes needs sorted ranges, which std::set provides. {A, B} against {A} passes as
        // a lost line; {A, B} against {A, C} fails, as neither holds the other.
        if (!std::includes(values.begin(), values.end(), others.begin(), others.end()) &&
            !std::includes(others.begin(), others.end(), values.begin(), values.end())) {
            return false;
        }
    }
    return true;
}

bool ListsNothing(const BanListing& listing) {
    return listing.saysEmpty && listing.entries().empty();
}

}  // namespace

bool ReadsDisagree(const BanListing& one, const BanListing& other) {
    if ((ListsNothing(one) && !other.entries().empty()) ||
        (ListsNothing(other) && !one.entries().empty())) {
        return true;
    }
    const auto addressesByNumber = [](const BanListing& listing) {
        std::map<int, std::set<std::uint32_t>> byNumber;
        for (const BanEntry& entry : listing.entries()) {
            byNumber[entry.number].insert(AddressKey(entry.address));
        }
        return byNumber;
    };
    const auto numbersByAddress = [](const BanListing& listing) {
        std::map<std::uint32_t, std::set<int>> byAddress;
        for (const BanEntry& entry : listing.entries()) {
            byAddress[AddressKey(entry.address)].insert(entry.number);
        }
        return byAddress;
    };
    return !NestedWhereBoth(addressesByNumber(one), addressesByNumber(other)) ||
           !NestedWhereBoth(numbersByAddress(one), numbersByAddress(other));
}

UnbanChoice ChooseUnbanEntry(const BanListing& listing, const Text& address) {
    const auto refuse = [](Text why) { return UnbanChoice{.entry = std::nullopt, .refusal = why}; };
    if (!listing.answered) {
        return refuse(Tr("BanListing", "Serwer nie odpowiedział na sv listban."));
    }
    if (!listing.readable()) {
        return refuse(Tr("BanListing", "Nie udało się odczytać listy banów."));
    }
    const std::optional<Ipv4> wanted = SoleAddressIn(address);
    if (!wanted) {
        return refuse(WithArg(Tr("BanListing", "„%1” nie jest jednym adresem IPv4."), address));
    }
    const Text shown = wanted->text();
    for (const Text& raw : listing.unreadableLines()) {
        for (const Ipv4& seen : AddressesIn(raw)) {
            if (seen == *wanted) {
                return refuse(WithArg(
                    Tr("BanListing", "Adres %1 stoi w wierszu listy banów, którego nie odczytano."),
                    shown));
            }
        }
    }
    const int count = listing.countOf(*wanted);
    if (count == 0) {
        return refuse(WithArg(Tr("BanListing", "Adresu %1 nie ma na liście banów."), shown));
    }
    if (count > 1) {
        return refuse(
            WithArg(Tr("BanListing", "Adres %1 jest na liście banów więcej niż raz."), shown));
    }
    // The count is exactly 1 by now, so the loop sets the number once.
    int number = 0;
    for (const BanEntry& entry : listing.entries()) {
        if (entry.address == *wanted) {
            number = entry.number;
        }
    }
    int sameNumber = 0;
    for (const BanEntry& entry : listing.entries()) {
        sameNumber += entry.number == number ? 1 : 0;
    }
    if (sameNumber > 1) {
        return refuse(WithArg(Tr("BanListing", "Numer %1 jest na liście banów więcej niż raz."),
                              IntToText(number)));
    }
    return {.entry = number, .refusal = {}};
}

bool NumberStillBelongsTo(const PlayerTable& players, int listed, int number, const Text& nick) {
    bool found = false;
    // The second bound keeps the index inside the table when `listed` is larger than it.
    for (int slot = 0; slot < listed && slot < kPlayerSlots; ++slot) {
        const PlayerSlot& player = players[static_cast<std::size_t>(slot)];
        std::int32_t id = 0;
        if (!TryTextToInt(player.id, id) || id != number) {
            continue;
        }
        // One slot with the number and another nick decides against it, even after an earlier
        // match. When no slot has the number, the answer is false too.
        if (player.nick != nick) {
            return false;
        }
        found = true;
    }
    return found;
}
