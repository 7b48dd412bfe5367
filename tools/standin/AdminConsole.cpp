/*
 * Answers the remote administration commands of a simulated game server, reading and changing the
 * GameState it is handed and returning the replies as framed datagrams. A datagram has to start
 * with '/'; the rest is compared with the password first, and otherwise split into words and tried
 * against the rows of kCommands, where the first match decides. The row's function receives the
 * game and the argument that Matches cut out. The console itself holds only the password, so
 * whatever a command changes lives in the GameState. An accepted login has a reply length of its
 * own, which FrameReply keeps other replies from having.
 */
#include "standin/AdminConsole.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/IntegerText.h"
#include "base/Strings.h"

namespace standin {
namespace {

// The text is 37 characters long, and that length is part of the protocol: with header and trailer
// it must come to kAcceptedLoginLength. A rewording of another length does not compile.
constexpr std::string_view kLoginAccepted = "Remote administration login accepted.";
static_assert(kReplyHeader.size() + kLoginAccepted.size() + kReplyTrailer.size() ==
              kAcceptedLoginLength);

// A wrong password cannot be told from a command nobody knows, so both get
// the same answer.
constexpr char kUnknownCommand[] = "Unknown command or bad password.";

// Splits at spaces only, and a run of them yields no empty words: "sv  kick 3 " gives "sv", "kick"
// and "3". A text of blanks gives no words.
std::vector<Text> Words(const Text& text) {
    std::vector<Text> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t begin = text.find_first_not_of(" ", at);
        if (begin == Text::npos) {
            break;
        }
        // find() returns npos for the last word; clipping it to the size ends that word at the end
        // of the text and ends the loop as well.
        const std::size_t end = std::min(text.find(' ', begin), text.size());
        words.push_back(text.substr(begin, end - begin));
        at = end;
    }
    return words;
}

// What follows the first `count` words, leading blanks removed.
Text RestAfterWords(const Text& text, std::size_t count) {
    // Works on the text as typed and not on Words, so that blanks inside the argument survive: "sv
    // map  Big  Dam" with a count of 2 gives "Big  Dam". A count beyond the last word leaves `at`
    // at the end, and the result is empty.
    std::size_t at = 0;
    for (std::size_t k = 0; k < count; ++k) {
        at = text.find_first_not_of(" ", at);
        at = at == Text::npos ? text.size() : std::min(text.find(' ', at), text.size());
    }
    const std::size_t begin = text.find_first_not_of(" ", at);
    return begin == Text::npos ? Text() : text.substr(begin);
}

std::vector<Text> One(const Text& content) {
    return {FrameReply(content)};
}

// Each player takes two replies, the nick alone and then id and address, and a total closes the
// list: two players make five replies, an empty server one.
std::vector<Text> Finger(const GameState& game) {
    std::vector<Text> replies;
    for (const SimulatedPlayer& p : game.players()) {
        replies.push_back(FrameReply(p.nick));
        replies.push_back(FrameReply(" " + IntToText(p.id) + " " + p.address + "\n"));
    }
    replies.push_back(FrameReply(IntToText(static_cast<std::int64_t>(game.players().size())) +
                                 " player(s) listed"));
    return replies;
}

std::vector<Text> ListMaps(const GameState& game) {
    std::vector<Text> replies{FrameReply("Map rotation:")};
    for (const Text& map : game.rotation()) {
        // The current map is recognised by its name, so it would be marked at each place where it
        // stands in the rotation.
        replies.push_back(FrameReply((map == game.settings().mapName ? "* " : "  ") + map));
    }
    replies.push_back(
        FrameReply(IntToText(static_cast<std::int64_t>(game.rotation().size())) + " maps"));
    return replies;
}

// Any installed map, in the rotation or not, as the game's own map commands
// take it.
std::vector<Text> ChangeMap(GameState& game, const Text& wanted) {
    const Text* map = GameState::installedMap(wanted);
    if (map == nullptr) {
        return One("No such map: " + wanted);
    }
    // From here on the installed entry is used, not the typed text, both for the game and for the
    // reply.
    game.setMap(*map);
    return One("Changing map to " + *map);
}

std::vector<Text> NextMap(GameState& game) {
    // Answered first, so that nextMap() is only called when there is a map to go to.
    if (game.rotation().empty()) {
        return One("Map rotation is empty");
    }
    return One("Changing map to " + game.nextMap());
}

std::vector<Text> AddMap(GameState& game, const Text& wanted) {
    const Text* map = GameState::installedMap(wanted);
    if (map == nullptr) {
        return One("No such map: " + wanted);
    }
    game.addToRotation(*map);
    return One("Added " + *map + " to the map rotation");
}

std::vector<Text> RestartMap(GameState& game) {
    game.restartMap();
    return One("Map restarted");
}

std::vector<Text> Kick(const Text& idText, GameState& game) {
    std::int32_t id = 0;
    // Text that is no number never reaches findPlayer; it gets the same answer as an id that
    // nobody has.
    const SimulatedPlayer* p = TryTextToInt(idText, id) ? game.findPlayer(id) : nullptr;
    if (p == nullptr) {
        return One("No player with id " + idText);
    }
    // The reply is put together before the removal, because `p` must not be used once the player
    // is gone.
    const Text reply = "Kicked " + p->nick + " (id " + IntToText(id) + ")";
    game.removePlayer(id);
    return One(reply);
}

std::vector<Text> Ban(const Text& idText, GameState& game) {
    std::int32_t id = 0;
    const SimulatedPlayer* p = TryTextToInt(idText, id) ? game.findPlayer(id) : nullptr;
    if (p == nullptr) {
        return One("No player with id " + idText);
    }
    // Checked before anything changes: with a full list the player is neither banned nor removed.
    if (game.bans().size() >= kMostBans) {
        return One("Ban list is full (" + IntToText(static_cast<std::int64_t>(kMostBans)) +
                   " addresses)");
    }
    const Text reply = "Banned " + p->nick + " (id " + IntToText(id) + ")";
    game.banPlayer(id);
    // The address is read back from the end of the ban list, where banPlayer is relied on to have
    // put the new entry.
    return One(reply + ", address " + game.bans().back());
}

// One line a ban, "N: a.b.c.d", numbered from 1 as unban takes them.
std::vector<Text> ListBans(const GameState& game) {
    // Without this line an empty list would give no replies at all, and the sender would hear
    // nothing.
    if (game.bans().empty()) {
        return One("Ban list is empty");
    }
    std::vector<Text> replies;
    for (std::size_t k = 0; k < game.bans().size(); ++k) {
        replies.push_back(
            FrameReply(IntToText(static_cast<std::int64_t>(k + 1)) + ": " + game.bans()[k]));
    }
    return replies;
}

std::vector<Text> Unban(const Text& numberText, GameState& game) {
    std::int32_t number = 0;
    // The test for less than 1 has to come before the cast, which would turn a negative number
    // into a huge one. With three bans, 1 to 3 pass; 0 and 4 are refused.
    if (!TryTextToInt(numberText, number) || number < 1 ||
        static_cast<std::size_t>(number) > game.bans().size()) {
        return One("No ban with number " + numberText);
    }
    // Copied, not referenced, since unban() takes the entry out of the list before the reply is
    // made.
    const Text address = game.bans()[static_cast<std::size_t>(number - 1)];
    game.unban(static_cast<std::size_t>(number));
    return One("Unbanned " + address);
}

// lo announce ("text"): the text between the first and the last double quote.
std::vector<Text> Announce(const Text& arguments) {
    const std::size_t open = arguments.find('"');
    const std::size_t close = arguments.rfind('"');
    // A single quote is found by both searches, so `close == open` means that the closing one is
    // missing. Quotes further inside belong to the text, and the parentheses are not checked. An
    // empty pair of quotes is accepted and announces an empty text.
    if (open == Text::npos || close == open) {
        return One("announce: expected (\"text\")");
    }
    return One("Announced: " + arguments.substr(open + 1, close - open - 1));
}

// Declared ahead because kCommands names Help, while Help walks through kCommands.
std::vector<Text> Help(GameState&, const Text&);

// What follows a command's name.
enum class Takes {
    Nothing,  // no further word
    OneWord,  // exactly one word
    Text,     // one word or more, taken as they were typed
    Glued,    // anything after the name's last word, with or without a blank
};

// One remote administration command: its name (lower case; the typed words
// are compared without case), what follows it, a line of help, and what
// answers it.
struct AdminCommand {
    std::string_view name;
    std::string_view arguments;
    std::string_view help;
    Takes takes;
    // A plain function pointer, so that the table can be constexpr. Lambdas without captures
    // convert to it and adapt functions that take fewer arguments or take them in another order.
    std::vector<Text> (*answer)(GameState& game, const Text& argument);
};

// The first matching row wins. A new row also shows up in Help and in AdministrationCommandUsages,
// in table order. A Glued name matches by its beginning, so a row whose name merely continues it
// has to stand above it.
constexpr AdminCommand kCommands[] = {
    {"help", "", "this list", Takes::Nothing, Help},
    {"sv finger", "", "players with their ids and addresses", Takes::Nothing,
     [](GameState& game, const Text&) { return Finger(game); }},
    {"sv listmaps", "", "the map rotation", Takes::Nothing,
     [](GameState& game, const Text&) { return ListMaps(game); }},
    {"sv map", "<name>", "change the map", Takes::Text, ChangeMap},
    {"sv gotomap", "<name>", "change the map", Takes::Text, ChangeMap},
    {"lo activatemap", "<name>", "change the map", Takes::Text, ChangeMap},
    {"sv gotonext", "", "change to the next map of the rotation", Takes::Nothing,
     [](GameState& game, const Text&) { return NextMap(game); }},
    {"sv restart", "", "restart the current map", Takes::Nothing,
     [](GameState& game, const Text&) { return RestartMap(game); }},
    {"sv restartmap", "", "restart the current map", Takes::Nothing,
     [](GameState& game, const Text&) { return RestartMap(game); }},
    {"sv addmap", "<name>", "add a map to the end of the rotation", Takes::Text, AddMap},
    {"sv clearmaps", "", "empty the map rotation", Takes::Nothing,
     [](GameState& game, const Text&) {
         game.clearRotation();
         return One("Map rotation cleared");
     }},
    {"sv kick", "<id>", "remove a player", Takes::OneWord,
     [](GameState& game, const Text& id) { return Kick(id, game); }},
    {"sv ban", "<id>", "ban a player's address and remove him", Takes::OneWord,
     [](GameState& game, const Text& id) { return Ban(id, game); }},
    {"sv listban", "", "the banned addresses, numbered", Takes::Nothing,
     [](GameState& game, const Text&) { return ListBans(game); }},
    {"sv unban", "<n>", "lift the ban numbered n in the list", Takes::OneWord,
     [](GameState& game, const Text& number) { return Unban(number, game); }},
    {"lo announce", "(\"<text>\")", "show a message to all players", Takes::Glued,
     [](GameState&, const Text& arguments) { return Announce(arguments); }},
};

std::string UsageOf(const AdminCommand& command) {
    std::string usage(command.name);
    if (!command.arguments.empty()) {
        usage += " ";
        usage += command.arguments;
    }
    return usage;
}

std::vector<Text> Help(GameState&, const Text&) {
    // Logging in is no row of the table, so its line is written by hand, with the blanks that
    // bring "log in" to column 28 like the other help texts.
    std::vector<Text> replies{FrameReply("Remote administration commands:"),
                              FrameReply("  /<password>               log in")};
    for (const AdminCommand& command : kCommands) {
        Text shown = "  /" + Text::FromBytes(UsageOf(command));
        // Pads to 28 characters but always by at least one blank: "  /help" grows from 7 to 28,
        // while a usage of 30 would get 31 and still be apart from its help text.
        shown.resize(std::max<std::size_t>(shown.size() + 1, 28), ' ');
        replies.push_back(FrameReply(shown + Text::FromBytes(command.help)));
    }
    return replies;
}

// The command's argument when `command` calls it; nothing when it does not.
std::optional<Text> Matches(const AdminCommand& row, const Text& command,
                            const std::vector<Text>& words) {
    const std::vector<Text> name = Words(Text::FromBytes(row.name));
    // A Glued name's last word is left out of the word-by-word comparison, because the argument
    // may be stuck to it: `lo announce("hi")` has `announce("hi")` as its second word.
    const std::size_t fixed = row.takes == Takes::Glued ? name.size() - 1 : name.size();
    if (words.size() < fixed) {
        return std::nullopt;
    }
    for (std::size_t k = 0; k < fixed; ++k) {
        if (AsciiLower(words[k]) != name[k]) {
            return std::nullopt;
        }
    }
    const std::size_t extra = words.size() - fixed;
    switch (row.takes) {
        case Takes::Nothing:
            // An empty Text is a match without an argument; only nullopt means that the row does
            // not fit.
            return extra == 0 ? std::optional<Text>(Text()) : std::nullopt;
        case Takes::OneWord:
            return extra == 1 ? std::optional<Text>(words.back()) : std::nullopt;
        case Takes::Text:
            // Taken from the typed command rather than joined from the words, which would lose
            // repeated blanks in a name.
            return extra >= 1 ? std::optional<Text>(RestAfterWords(command, fixed)) : std::nullopt;
        case Takes::Glued: {
            const Text rest = RestAfterWords(command, fixed);
            const Text& last = name.back();
            // For `lo announce ("hi")` the rest is `announce ("hi")`; its first 8 characters match
            // the name, and ` ("hi")` is the argument. With "lo" alone the rest is empty and the
            // row does not fit. With nothing after the name the argument is empty, which Announce
            // answers with its usage.
            if (AsciiLower(rest.substr(0, last.size())) != last) {
                return std::nullopt;
            }
            return rest.substr(last.size());
        }
    }
    return std::nullopt;
}

}  // namespace

Text FrameReply(const Text& content) {
    Text reply;
    reply.reserve(kReplyHeader.size() + content.size() + kReplyTrailer.size() + 1);
    reply += Text::FromBytes(kReplyHeader);
    reply += content;
    // At this point the reply holds header and content. Content of 37 characters would give the
    // length of an accepted login, so a blank is added; reserve() counts it as the extra 1.
    if (reply.size() + kReplyTrailer.size() == kAcceptedLoginLength) {
        reply += ' ';
    }
    reply += Text::FromBytes(kReplyTrailer);
    return reply;
}

// Lists the rows of kCommands only; the login is not among them.
std::vector<std::string> AdministrationCommandUsages() {
    std::vector<std::string> usages;
    for (const AdminCommand& command : kCommands) {
        usages.push_back(UsageOf(command));
    }
    return usages;
}

AdminConsole::AdminConsole(Text password) : m_password(std::move(password)) {}

std::vector<Text> AdminConsole::answer(const Text& datagram, GameState& game) const {
    // An empty list means that no reply is due, which is different from the answer to an unknown
    // command.
    if (datagram.empty() || datagram[0] != '/') {
        return {};
    }
    const Text command = datagram.substr(1);
    // The whole remainder has to equal the password, including case and blanks. As this comes
    // before the table, a password spelled like a command hides that command.
    if (command == m_password) {
        // Framed by hand, because FrameReply would add its blank to exactly this length and the
        // reply would no longer count as an accepted login.
        Text reply = Text::FromBytes(kReplyHeader);
        reply += Text::FromBytes(kLoginAccepted);
        reply += Text::FromBytes(kReplyTrailer);
        return {reply};
    }
    return answerCommand(command, game);
}

// Matches needs both forms of the command: the words to compare and count, the typed text to cut
// the argument from. A known name with the wrong number of words, such as "sv kick" without an id,
// fits no row and is answered as unknown.
std::vector<Text> AdminConsole::answerCommand(const Text& command, GameState& game) const {
    const std::vector<Text> words = Words(command);
    for (const AdminCommand& row : kCommands) {
        if (const std::optional<Text> argument = Matches(row, command, words)) {
            return row.answer(game, *argument);
        }
    }
    return One(kUnknownCommand);
}

}  // namespace standin
