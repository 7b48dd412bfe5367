#include "status/StatusReply.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/Failure.h"
#include "base/IntegerText.h"

namespace {

// Writes the elements of one split into the caller's list, reusing the
// strings it already holds so that a list split into again and again stops
// allocating.
class ElementWriter {
public:
    explicit ElementWriter(std::vector<Text>& elements) : m_elements(elements) {}

    void append(std::string_view piece) {
        if (m_count < m_elements.size()) {
            m_elements[m_count].assign(piece.data(), piece.size());
        } else {
            m_elements.emplace_back(piece.data(), piece.size());
        }
        ++m_count;
    }

    void reserve(std::size_t count) { m_elements.reserve(count); }

    // Drops what the list held beyond this split's elements.
    void finish() { m_elements.resize(m_count); }

private:
    std::vector<Text>& m_elements;
    std::size_t m_count = 0;
};

// A 64-bit word of eight bytes from the text, in text order from the lowest
// byte up.
std::uint64_t LoadWord(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The high bit of each byte of `word` that equals the byte repeated in
// `pattern`, and no other bit. Equal bytes become zero under the exclusive or.
// Adding 0x7F to a byte's low seven bits sets its high bit unless they are all
// zero, and never carries into the next byte; or-ing in the byte itself covers
// its own high bit. The high bits left clear mark the zero bytes.
std::uint64_t EqualBytes(std::uint64_t word, std::uint64_t pattern) {
    constexpr std::uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t x = word ^ pattern;
    return ~(((x & kLowSevenBits) + kLowSevenBits) | x | kLowSevenBits);
}

// Calls visit(position) for every occurrence of `wanted`, in text order.
// A reply of a full server has some 700 delimiters a few bytes apart; eight
// bytes at a time finds them several times faster than one search per piece.
template <typename Visit>
void ForEachOccurrence(std::string_view text, char wanted, Visit&& visit) {
    const char* const data = text.data();
    const std::size_t length = text.size();
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t pattern = 0x0101010101010101ull * static_cast<unsigned char>(wanted);
        for (; i + sizeof(std::uint64_t) <= length; i += sizeof(std::uint64_t)) {
            for (std::uint64_t found = EqualBytes(LoadWord(data + i), pattern); found != 0;
                 found &= found - 1) {
                visit(i + static_cast<std::size_t>(std::countr_zero(found)) / 8);
            }
        }
    }
    for (; i < length; ++i) {
        if (data[i] == wanted) {
            visit(i);
        }
    }
}

// The split at a one-character delimiter, which cannot overlap itself: every
// occurrence is a split point.
void SplitAtCharacter(std::string_view text, char delimiter, ElementWriter& out) {
    // Never more elements than delimiters plus one: one allocation for the
    // list instead of a series of regrowths.
    std::size_t delimiters = 0;
    ForEachOccurrence(text, delimiter, [&delimiters](std::size_t) { ++delimiters; });
    out.reserve(delimiters + 1);

    std::size_t start = 0;
    ForEachOccurrence(text, delimiter, [&](std::size_t found) {
        if (found == start) {
            // A delimiter at the front of the rest: one empty element, and no
            // trailing one even when this delimiter ends the text.
            out.append({});
        } else {
            out.append(text.substr(start, found - start));
            if (found + 1 == text.size()) {
                out.append({});
            }
        }
        start = found + 1;
    });
    if (start < text.size()) {
        out.append(text.substr(start));
    }
}

// The split at a delimiter of any length, searched for anew from the end of
// the last one, so that a delimiter is never split inside. An empty delimiter
// occurs nowhere.
void SplitAtText(std::string_view text, std::string_view delimiter, ElementWriter& out) {
    const std::size_t length = text.size();
    std::size_t start = 0;
    while (start < length) {
        const std::size_t found =
            delimiter.empty() ? std::string_view::npos : text.find(delimiter, start);
        if (found == std::string_view::npos) {
            out.append(text.substr(start));
            break;
        }
        if (found == start) {
            // As above: no trailing empty element after this one.
            out.append({});
            start += delimiter.size();
        } else {
            out.append(text.substr(start, found - start));
            start = found + delimiter.size();
            if (start == length) {
                out.append({});
            }
        }
    }
}

}  // namespace

void SplitText(const Text& text, const Text& delimiter, std::vector<Text>& elements) {
    ElementWriter out(elements);
    if (delimiter.size() == 1) {
        SplitAtCharacter(text.bytes(), delimiter.front(), out);
    } else {
        SplitAtText(text.bytes(), delimiter.bytes(), out);
    }
    out.finish();
}

namespace {

// Positions of the elements read from the server part of the reply.
constexpr std::size_t kReportedName = 8;
constexpr std::size_t kReportedPort = 10;
constexpr std::size_t kMapName = 12;
constexpr std::size_t kGameType = 14;
constexpr std::size_t kPlayerCount = 16;
constexpr std::size_t kMaxPlayers = 18;
constexpr std::size_t kTimeOnMap = 28;
constexpr std::size_t kAutoTeamBalance = 34;
constexpr std::size_t kDedicated = 52;
constexpr std::size_t kPasswordProtected = 54;
constexpr std::size_t kIgiRoundsWon = 60;
constexpr std::size_t kConspRoundsWon = 62;

// Player G's block of five key/value pairs starts right after the server part.
constexpr std::size_t kFirstPlayerBlock = 63;
constexpr std::size_t kPlayerBlockLength = 10;
// Offsets inside a block: the name key, then the values that are kept.
constexpr std::size_t kNameKey = 0;
constexpr std::size_t kNick = 1;
constexpr std::size_t kKills = 3;
constexpr std::size_t kDeaths = 5;
constexpr std::size_t kPing = 7;
constexpr std::size_t kTeam = 9;

// A datagram must be longer than this to count as an answer.
constexpr std::size_t kShortestAnswer = 10;

// The id a key gets when it carries no readable player number.
constexpr int kUnreadablePlayerId = 99;

const Text& ElementAt(const std::vector<Text>& elements, std::size_t index) {
    if (index >= elements.size()) {
        throw Failure("Status reply has no element " + IntToText(static_cast<std::int64_t>(index)));
    }
    return elements[index];
}

// The server says "0" for off; anything else, even "00" or nothing, is on.
Text FlagText(const Text& value) {
    return value == "0" ? Text("NIE") : Text("TAK");
}

Text TeamText(const Text& value) {
    return value == "0" ? Text("IGI") : Text("Consp");
}

}  // namespace

ServerStatus DecodeStatusReply(const Text& reply, std::vector<Text>& elements,
                               PlayerTable& players) {
    SplitText(reply, "\\", elements);

    ServerStatus status;
    status.reportedName = ElementAt(elements, kReportedName);
    status.reportedPort = ElementAt(elements, kReportedPort);
    status.mapName = ElementAt(elements, kMapName);
    status.gameType = ElementAt(elements, kGameType);
    status.playerCount = TextToInt(ElementAt(elements, kPlayerCount));
    status.maxPlayers = TextToInt(ElementAt(elements, kMaxPlayers));
    status.timeOnMap = ElementAt(elements, kTimeOnMap);
    status.autoTeamBalance = FlagText(ElementAt(elements, kAutoTeamBalance));
    status.dedicated = FlagText(ElementAt(elements, kDedicated));
    status.passwordProtected = FlagText(ElementAt(elements, kPasswordProtected));
    status.igiRoundsWon = ElementAt(elements, kIgiRoundsWon);
    status.conspRoundsWon = ElementAt(elements, kConspRoundsWon);

    const int listed = ListedSlots(status);
    for (int g = 0; g < listed; ++g) {
        const std::size_t block =
            kFirstPlayerBlock + kPlayerBlockLength * static_cast<std::size_t>(g);
        PlayerSlot& slot = players[static_cast<std::size_t>(g)];
        slot.id = IntToText(PlayerIdFromKey(ElementAt(elements, block + kNameKey)));
        slot.nick = ElementAt(elements, block + kNick);
        slot.kills = ElementAt(elements, block + kKills);
        slot.deaths = ElementAt(elements, block + kDeaths);
        slot.ping = ElementAt(elements, block + kPing);
        slot.team = TeamText(ElementAt(elements, block + kTeam));
    }
    return status;
}

int PlayerIdFromKey(const Text& key) {
    // The number starts at the 8th character, right after "player_".
    constexpr std::size_t kNumberStart = 7;
    if (key.size() <= kNumberStart) {
        return kUnreadablePlayerId;
    }
    std::int32_t id = 0;
    if (TryTextToInt(key.substr(kNumberStart, 2), id)) {
        return id;
    }
    if (TryTextToInt(key.substr(kNumberStart, 1), id)) {
        return id;
    }
    return kUnreadablePlayerId;
}

bool IsStatusAnswer(const Text& reply) {
    return reply.size() > kShortestAnswer;
}

int ListedSlots(const ServerStatus& status) {
    return std::clamp(status.playerCount, std::int32_t{0}, std::int32_t{kPlayerSlots});
}
