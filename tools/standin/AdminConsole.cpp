#include "AdminConsole.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "IntegerText.h"

namespace standin {
namespace {

constexpr std::string_view kLoginAccepted = "Remote administration login accepted.";
static_assert(kReplyHeader.size() + kLoginAccepted.size() + kReplyTrailer.size() ==
              kAcceptedLoginLength);

// A wrong password cannot be told from a command nobody knows, so both get
// the same answer.
constexpr std::string_view kUnknownCommand = "Unknown command or bad password.";

constexpr std::string_view kHelpLines[] = {
    "Remote administration commands:",
    "  /<password>               log in",
    "  /help                     this list",
    "  /sv finger                players with their ids and addresses",
    "  /sv listmaps              the map rotation",
    "  /sv map <name>            change the map",
    "  /sv restart               restart the current map",
    "  /sv kick <id>             remove a player",
    "  /lo announce (\"<text>\")   show a message to all players",
};

Text Lower(std::string_view text) {
    Text lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return lower;
}

std::vector<Text> Words(const Text& text) {
    std::vector<Text> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t begin = text.find_first_not_of(' ', at);
        if (begin == Text::npos) {
            break;
        }
        const std::size_t end = std::min(text.find(' ', begin), text.size());
        words.push_back(text.substr(begin, end - begin));
        at = end;
    }
    return words;
}

// What follows the first `count` words, leading blanks removed.
Text RestAfterWords(const Text& text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < count; ++k) {
        at = text.find_first_not_of(' ', at);
        at = at == Text::npos ? text.size() : std::min(text.find(' ', at), text.size());
    }
    const std::size_t begin = text.find_first_not_of(' ', at);
    return begin == Text::npos ? Text() : text.substr(begin);
}

std::vector<Text> One(std::string_view content) {
    return {FrameReply(Text(content))};
}

std::vector<Text> Finger(const GameState& game) {
    std::vector<Text> replies;
    for (const SimulatedPlayer& p : game.players()) {
        replies.push_back(FrameReply(p.nick));
        replies.push_back(FrameReply(" " + std::to_string(p.id) + " " + p.address + "\n"));
    }
    replies.push_back(FrameReply(std::to_string(game.players().size()) + " player(s) listed"));
    return replies;
}

std::vector<Text> ListMaps(const GameState& game) {
    std::vector<Text> replies{FrameReply("Map rotation:")};
    for (const Text& map : GameState::mapRotation()) {
        replies.push_back(FrameReply((map == game.settings().mapName ? "* " : "  ") + map));
    }
    replies.push_back(FrameReply(std::to_string(GameState::mapRotation().size()) + " maps"));
    return replies;
}

std::vector<Text> ChangeMap(const Text& wanted, GameState& game) {
    for (const Text& map : GameState::mapRotation()) {
        if (Lower(map) == Lower(wanted)) {
            game.setMap(map);
            return One("Changing map to " + map);
        }
    }
    return One("No such map: " + wanted);
}

std::vector<Text> Kick(const Text& idText, GameState& game) {
    std::int32_t id = 0;
    const SimulatedPlayer* p = TryTextToInt(idText, id) ? game.findPlayer(id) : nullptr;
    if (p == nullptr) {
        return One("No player with id " + idText);
    }
    const Text reply = "Kicked " + p->nick + " (id " + std::to_string(id) + ")";
    game.removePlayer(id);
    return One(reply);
}

// lo announce ("text"): the text between the first and the last double quote.
std::vector<Text> Announce(const Text& arguments) {
    const std::size_t open = arguments.find('"');
    const std::size_t close = arguments.rfind('"');
    if (open == Text::npos || close == open) {
        return One("announce: expected (\"text\")");
    }
    return One("Announced: " + arguments.substr(open + 1, close - open - 1));
}

}  // namespace

Text FrameReply(const Text& content) {
    Text reply;
    reply.reserve(kReplyHeader.size() + content.size() + kReplyTrailer.size() + 1);
    reply += kReplyHeader;
    reply += content;
    if (reply.size() + kReplyTrailer.size() == kAcceptedLoginLength) {
        reply += ' ';
    }
    reply += kReplyTrailer;
    return reply;
}

AdminConsole::AdminConsole(Text password) : m_password(std::move(password)) {}

std::vector<Text> AdminConsole::answer(const Text& datagram, GameState& game) const {
    if (datagram.empty() || datagram[0] != '/') {
        return {};
    }
    const Text command = datagram.substr(1);
    if (command == m_password) {
        Text reply(kReplyHeader);
        reply += kLoginAccepted;
        reply += kReplyTrailer;
        return {reply};
    }
    return answerCommand(command, game);
}

std::vector<Text> AdminConsole::answerCommand(const Text& command, GameState& game) const {
    const std::vector<Text> words = Words(command);
    const Text first = words.empty() ? Text() : Lower(words[0]);
    const Text second = words.size() < 2 ? Text() : Lower(words[1]);

    if (first == "help" && words.size() == 1) {
        std::vector<Text> replies;
        for (const std::string_view line : kHelpLines) {
            replies.push_back(FrameReply(Text(line)));
        }
        return replies;
    }
    if (first == "sv") {
        if (second == "finger" && words.size() == 2) {
            return Finger(game);
        }
        if (second == "listmaps" && words.size() == 2) {
            return ListMaps(game);
        }
        if (second == "restart" && words.size() == 2) {
            game.restartMap();
            return One("Map restarted");
        }
        if (second == "map" && words.size() >= 3) {
            return ChangeMap(RestAfterWords(command, 2), game);
        }
        if (second == "kick" && words.size() == 3) {
            return Kick(words[2], game);
        }
    }
    if (first == "lo" && !words.empty()) {
        // "announce" may be followed directly by its parenthesis.
        const Text arguments = RestAfterWords(command, 1);
        if (Lower(arguments.substr(0, 8)) == "announce") {
            return Announce(arguments.substr(8));
        }
    }
    return One(kUnknownCommand);
}

}  // namespace standin
