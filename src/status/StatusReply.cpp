#include "StatusReply.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "Failure.h"
#include "IntegerText.h"

void SplitText(const Text& text, const Text& delimiter, std::vector<Text>& elements) {
    // Reuses the strings the list already holds, so a list that is split into
    // again and again stops allocating.
    std::size_t count = 0;
    const auto append = [&elements, &count](std::string_view piece) {
        if (count < elements.size()) {
            elements[count].assign(piece);
        } else {
            elements.emplace_back(piece);
        }
        ++count;
    };

    const std::string_view all(text);
    const std::size_t length = all.size();
    const std::size_t step = delimiter.size();
    // The status reply is split at one character, hundreds of times per reply:
    // look for that character directly rather than for a one-character text.
    const auto findFrom = [&all, &delimiter, step](std::size_t from) {
        if (step == 1) {
            return all.find(delimiter.front(), from);
        }
        return step == 0 ? std::string_view::npos : all.find(delimiter, from);
    };
    if (step == 1) {
        // Never more elements than delimiters plus one: one allocation for the
        // list instead of a series of regrowths.
        elements.reserve(
            static_cast<std::size_t>(std::count(all.begin(), all.end(), delimiter.front())) + 1);
    }
    std::size_t start = 0;
    while (start < length) {
        const std::size_t found = findFrom(start);
        if (found == std::string_view::npos) {
            append(all.substr(start));
            break;
        }
        if (found == start) {
            // A delimiter at the front of the rest: one empty element, and no
            // trailing one even when this delimiter ends the text.
            append({});
            start += step;
        } else {
            append(all.substr(start, found - start));
            start = found + step;
            if (start == length) {
                append({});
            }
        }
    }
    elements.resize(count);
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
    status.ReportedName = ElementAt(elements, kReportedName);
    status.ReportedPort = ElementAt(elements, kReportedPort);
    status.MapName = ElementAt(elements, kMapName);
    status.GameType = ElementAt(elements, kGameType);
    status.PlayerCount = TextToInt(ElementAt(elements, kPlayerCount));
    status.MaxPlayers = TextToInt(ElementAt(elements, kMaxPlayers));
    status.TimeOnMap = ElementAt(elements, kTimeOnMap);
    status.AutoTeamBalance = FlagText(ElementAt(elements, kAutoTeamBalance));
    status.Dedicated = FlagText(ElementAt(elements, kDedicated));
    status.PasswordProtected = FlagText(ElementAt(elements, kPasswordProtected));
    status.IgiRoundsWon = ElementAt(elements, kIgiRoundsWon);
    status.ConspRoundsWon = ElementAt(elements, kConspRoundsWon);

    const int listed = ListedSlots(status);
    for (int g = 0; g < listed; ++g) {
        const std::size_t block =
            kFirstPlayerBlock + kPlayerBlockLength * static_cast<std::size_t>(g);
        PlayerSlot& slot = players[static_cast<std::size_t>(g)];
        slot.Id = IntToText(PlayerIdFromKey(ElementAt(elements, block + kNameKey)));
        slot.Nick = ElementAt(elements, block + kNick);
        slot.Kills = ElementAt(elements, block + kKills);
        slot.Deaths = ElementAt(elements, block + kDeaths);
        slot.Ping = ElementAt(elements, block + kPing);
        slot.Team = TeamText(ElementAt(elements, block + kTeam));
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

int ListedSlots(const ServerStatus& status) {
    return std::clamp(status.PlayerCount, std::int32_t{0}, std::int32_t{kPlayerSlots});
}
