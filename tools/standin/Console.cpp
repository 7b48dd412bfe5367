/*
 * Turns a typed line into a change of the simulated game or of the server around it, and prints
 * what came of it. run() looks up the first word in a table and calls the matching handler, which
 * picks its arguments out of the line by word index. Handlers that touch the game do so in a
 * callback given to the server's withGame, then report the outcome after it returns. What a
 * handler returns decides what happens next: a finished command keeps the program going, an
 * incomplete one gets the general error message, and quit makes run() return false.
 */
#include "standin/Console.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>

#include "base/IntegerText.h"
#include "standin/LogLine.h"

namespace standin {
namespace {

// Where the word with this index starts; the line's end when it has fewer.
std::size_t WordStart(const std::string& line, std::size_t index) {
    // Leading blanks and runs of blanks are skipped, so words are counted and not separators: in
    // "score  3 7" word 1 starts at 7. After the last word find gives npos, find_first_not_of from
    // npos gives npos too, and the loop stops.
    std::size_t at = line.find_first_not_of(' ');
    for (std::size_t k = 0; k < index && at != std::string::npos; ++k) {
        at = line.find_first_not_of(' ', line.find(' ', at));
    }
    // The line's size, unlike npos, is a position substr accepts, so asking for a word that is not
    // there yields an empty string instead of an exception.
    return at == std::string::npos ? line.size() : at;
}

std::string WordAt(const std::string& line, std::size_t index) {
    const std::size_t start = WordStart(line, index);
    // For the last word find returns npos; the difference is then a huge count, which substr cuts
    // to the end of the line.
    return line.substr(start, line.find(' ', start) - start);
}

// The line from its word with this index on, trailing blanks removed.
std::string After(const std::string& line, std::size_t index) {
    std::string rest = line.substr(WordStart(line, index));
    // When nothing is left, find_last_not_of returns npos, and npos + 1 wraps to 0, so the erase
    // covers the whole string.
    rest.erase(rest.find_last_not_of(' ') + 1);
    return rest;
}

// Terminal input is UTF-8; the game's texts are Windows-1250.
std::string Shown(const Text& text) {
    return cp1250::ToUtf8(text);
}

// Serves for any number on a line, not just ids. Text that does not read as a number comes back as
// -1, so callers either test for a negative value or hand it on and let the game's answer decide.
int IdOf(const std::string& word) {
    std::int32_t id = -1;
    return TryTextToInt(Text::FromBytes(word), id) ? id : -1;
}

// Whether the word is a dotted IPv4 address with or without a port, as
// "a.b.c.d" or "a.b.c.d:port": what join takes for an address rather than
// for the last word of a nick.
bool IsAddress(const std::string& word) {
    // Without a colon the count is npos and the host is the whole word.
    const std::size_t colon = word.find(':');
    const std::string host = word.substr(0, colon);
    if (colon != std::string::npos) {
        const int port = IdOf(word.substr(colon + 1));
        if (port < 1 || port > 65535) {
            return false;
        }
    }
    int parts = 0;
    for (std::size_t at = 0; at <= host.size(); ++parts) {
        const std::size_t dot = std::min(host.find('.', at), host.size());
        const std::string part = host.substr(at, dot - at);
        // The order matters: std::stoi runs only on one to three digits, so it can neither throw
        // nor overflow.
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255) {
            return false;
        }
        at = dot + 1;
    }
    return parts == 4;
}

}  // namespace

// One typed line: its words by index, and the text from a word on (nicks
// and names may hold blanks).
class TypedLine {
public:
    explicit TypedLine(const std::string& line) : m_line(line) {}
    const std::string& whole() const { return m_line; }
    std::string word(std::size_t index) const { return WordAt(m_line, index); }
    std::string from(std::size_t index) const { return After(m_line, index); }

private:
    // A reference, not a copy: the string given to the constructor must outlive this object. In
    // run() it is the caller's text, which lasts for the whole command.
    const std::string& m_line;
};

// The order of the rows is the order help and commandUsages() show. Names are matched exactly,
// including case. A new command needs a row here, a handler declared in the class and, if it takes
// arguments, its own check for missing ones, since the arguments text is only displayed.
const Console::Command Console::kCommands[] = {
    {"help", "", "this list", &Console::help},
    {"silent", "", "stop answering (still print)", &Console::silent},
    {"talk", "", "answer again", &Console::talk},
    {"stop", "", "close the port (clients get port unreachable)", &Console::stop},
    {"start", "", "reopen the port; end a restart", &Console::start},
    {"join", "<nick> [<address>]",
     "a player joins (lowest free id, smaller team), from a.b.c.d[:port]", &Console::join},
    {"leave", "<nick or id>", "a player leaves", &Console::leave},
    {"rename", "<id> <nick>", "change a nick", &Console::rename},
    {"score", "<id> <frags> <deaths>", "set a player's score", &Console::score},
    {"ping", "<id>|all <ms>", "set a player's ping, or every player's", &Console::ping},
    {"lag", "<ms>", "every player's ping rises by ms, newcomers' too (lag 0 ends it)",
     &Console::lag},
    {"team", "<id> igi|consp", "move a player to a team", &Console::team},
    {"renumber", "", "every player takes the next id in use, the highest the lowest",
     &Console::renumber},
    {"rounds", "<igi> <consp>", "rounds won by each team", &Console::rounds},
    {"roundend", "[igi|consp]",
     "the round ends: the winner (the team with more frags) wins it, the time left starts again",
     &Console::roundEnd},
    {"timeleft", "<mm:ss>", "the round's time left, at most the time limit", &Console::timeLeft},
    {"map", "<name>", "change the map", &Console::map},
    {"resetmaps", "", "the map rotation back to the one the server starts with",
     &Console::resetMaps},
    {"restart", "[seconds]",
     "the server restarts: answers nothing for that long or until start, then comes back empty",
     &Console::restart},
    {"name", "<text>", "the server's name", &Console::name},
    {"maxplayers", "<n>", "player slots", &Console::maxPlayers},
    {"password", "<text>", "the administration password", &Console::password},
    {"step", "[n]", "advance the simulation n steps now", &Console::step},
    {"list", "", "players", &Console::list},
    {"status", "", "the status reply as it is now", &Console::status},
    {"send", "<text>", "send a datagram to the last sender, unasked", &Console::send},
    {"quit", "", "end the program", &Console::quit},
    {"exit", "", "the same as quit", &Console::quit},
};

// The blank is added only when there are arguments, so a bare command such as "talk" has no
// trailing blank.
std::string Console::usageOf(const Command& command) {
    std::string usage = command.name;
    if (*command.arguments != '\0') {
        usage += std::string(" ") + command.arguments;
    }
    return usage;
}

std::vector<std::string> Console::commandUsages() {
    std::vector<std::string> usages;
    for (const Command& entry : kCommands) {
        usages.push_back(usageOf(entry));
    }
    return usages;
}

bool Console::run(const std::string& text) {
    const TypedLine line(text);
    const std::string command = line.word(0);
    // An empty or all-blank line is no error; it is passed over without a message.
    if (command.empty()) {
        return true;
    }
    for (const Command& entry : kCommands) {
        if (command == entry.name) {
            const Ran ran = (this->*entry.run)(line);
            if (ran == Ran::Quit) {
                return false;
            }
            if (ran == Ran::Done) {
                return true;
            }
            // Reached when the handler found its arguments incomplete. Leaving the loop leads to
            // the same message an unknown name gets.
            break;
        }
    }
    say("unknown command or missing argument: " + text + " (try \"help\")");
    return true;
}

// Goes through setSilent, as the typed commands do, so the same message is printed either way.
void Console::toggleSilence() {
    setSilent(!m_server.silent());
}

void Console::toggleRunning() {
    if (m_server.running()) {
        stopServer();
    } else {
        startServer();
    }
}

// The leading "* " marks these lines; output written straight to m_output, such as the help list
// and the status reply, goes without it.
void Console::say(const std::string& text) {
    m_output.line("* " + text);
}

void Console::setSilent(bool silent) {
    m_server.setSilent(silent);
    say(silent ? "silent: datagrams are read but not answered" : "talking: datagrams are answered");
}

void Console::stopServer() {
    m_server.stop();
    say("stopped: port " + std::to_string(m_server.port()) + " closed");
}

void Console::startServer() {
    // A failure to open the port is reported rather than passed on, so the console keeps running
    // and start can be tried again.
    try {
        m_server.start();
        say("listening on 127.0.0.1:" + std::to_string(m_server.port()));
    } catch (const std::system_error& e) {
        say(std::string("cannot reopen the port: ") + e.what());
    }
}

// A refusal by the game still counts as Done: the command was well formed, and Incomplete would
// make run() add its "unknown command" message to the refusal.
Console::Ran Console::done(bool ok, const std::string& what) {
    say(ok ? what : "refused: " + what);
    return Ran::Done;
}

Console::Ran Console::help(const TypedLine&) {
    std::string text = "commands:";
    for (const Command& entry : kCommands) {
        std::string shown = "  " + usageOf(entry);
        // Pads the usage to column 29 so the help texts line up, but leaves at least one blank
        // after a long one: "  score <id> <frags> <deaths>" is itself 29 characters and becomes
        // 30, while "  help" grows from 6 to 29.
        shown.resize(std::max<std::size_t>(shown.size() + 1, 29), ' ');
        text += "\n" + shown + entry.help;
    }
    // The whole list goes out as one text with line breaks inside, not as one call per row.
    m_output.line(text);
    return Ran::Done;
}

Console::Ran Console::silent(const TypedLine&) {
    setSilent(true);
    return Ran::Done;
}

Console::Ran Console::talk(const TypedLine&) {
    setSilent(false);
    return Ran::Done;
}

Console::Ran Console::stop(const TypedLine&) {
    stopServer();
    return Ran::Done;
}

Console::Ran Console::start(const TypedLine&) {
    // A restart and a closed port are separate states. Ending the restart is enough while the
    // server is running; if it is not, control goes on to startServer() to open the port as well.
    if (m_server.restarting()) {
        m_server.endRestart();
        say("restarted: answering again");
        if (m_server.running()) {
            return Ran::Done;
        }
    }
    startServer();
    return Ran::Done;
}

Console::Ran Console::join(const TypedLine& line) {
    std::string nick = line.from(1);
    if (nick.empty()) {
        return Ran::Incomplete;
    }
    // A nick may hold blanks, so only a last word that is an address (and
    // not the nick's only word) is taken for one.
    std::string address;
    // from() has already removed trailing blanks, so what follows the last blank is a whole word.
    // A lone address has no blank before it and stays the nick.
    const std::size_t lastBlank = nick.rfind(' ');
    if (lastBlank != std::string::npos && IsAddress(nick.substr(lastBlank + 1))) {
        address = nick.substr(lastBlank + 1);
        // Removes all the blanks between nick and address: in "Big Joe  a.b.c.d" the last blank is
        // at 8, the last other character before it at 6, and the erase starts at 7.
        nick.erase(nick.find_last_not_of(' ', lastBlank) + 1);
        if (address.find(':') == std::string::npos) {
            // An address typed without a port is given this one, so the game and the message below
            // both get the host:port form.
            address += ":26001";
        }
    }
    const auto [id, banned] = m_server.withGame([&](GameState& g) {
        // addPlayer only tells that it failed, by a negative id. Comparing the count of refused
        // joins before and after the call, within one withGame callback, tells a banned address
        // from other failures.
        const std::uint64_t refused = g.refusedJoins();
        const int added = g.addPlayer(PL(nick), -1, Text::FromBytes(address));
        return std::pair(added, g.refusedJoins() != refused);
    });
    std::string what = "join " + nick;
    if (!address.empty()) {
        what += " from " + address;
    }
    if (id >= 0) {
        what += " as id " + std::to_string(id);
    } else if (banned) {
        what += " (the address is banned)";
    }
    return done(id >= 0, what);
}

Console::Ran Console::leave(const TypedLine& line) {
    const std::string who = line.from(1);
    if (who.empty()) {
        return Ran::Incomplete;
    }
    const bool ok = m_server.withGame([&](GameState& g) {
        // A nick wins over an id: with a player called "3" in the game, "leave 3" removes that
        // player and not the one with id 3.
        const int byNick = g.findPlayerByNick(PL(who));
        return g.removePlayer(byNick >= 0 ? byNick : IdOf(who));
    });
    return done(ok, "leave " + who);
}

Console::Ran Console::rename(const TypedLine& line) {
    // Everything from word 2 on is the nick, so "rename 3 Big Joe" needs no quotes. An empty nick
    // also covers a missing id, because word 2 cannot exist without word 1.
    const std::string nick = line.from(2);
    if (nick.empty()) {
        return Ran::Incomplete;
    }
    const int id = IdOf(line.word(1));
    return done(m_server.withGame([&](GameState& g) { return g.renamePlayer(id, PL(nick)); }),
                "rename " + line.word(1) + " to " + nick);
}

Console::Ran Console::score(const TypedLine& line) {
    // Testing the last argument is enough, since a line with a word 3 also has words 1 and 2.
    if (line.word(3).empty()) {
        return Ran::Incomplete;
    }
    const int id = IdOf(line.word(1));
    const int frags = IdOf(line.word(2));
    const int deaths = IdOf(line.word(3));
    return done(m_server.withGame([&](GameState& g) { return g.setScore(id, frags, deaths); }),
                "score " + line.from(1));
}

Console::Ran Console::ping(const TypedLine& line) {
    if (line.word(2).empty()) {
        return Ran::Incomplete;
    }
    const int ping = IdOf(line.word(2));
    // An unreadable ping is turned down here, before the "all" case, whose setEveryPing returns no
    // result to check. An unreadable id is left to setPing, which reports whether it worked.
    if (ping < 0) {
        return Ran::Incomplete;
    }
    if (line.word(1) == "all") {
        m_server.withGame([&](GameState& g) { g.setEveryPing(ping); });
        return done(true, "ping " + line.from(1));
    }
    const int id = IdOf(line.word(1));
    return done(m_server.withGame([&](GameState& g) { return g.setPing(id, ping); }),
                "ping " + line.from(1));
}

Console::Ran Console::lag(const TypedLine& line) {
    const int ms = IdOf(line.word(1));
    // Zero passes this test on purpose, as "lag 0" is how the lag is ended.
    if (ms < 0) {
        return Ran::Incomplete;
    }
    m_server.withGame([&](GameState& g) { g.setLag(ms); });
    say(ms == 0 ? "lag ended" : "lag " + std::to_string(ms) + " ms on every ping");
    return Ran::Done;
}

Console::Ran Console::team(const TypedLine& line) {
    const std::string team = line.word(2);
    // A missing team is caught here too, as an empty word equals neither name.
    if (team != "igi" && team != "consp") {
        return Ran::Incomplete;
    }
    const int id = IdOf(line.word(1));
    const int number = team == "igi" ? kTeamIgi : kTeamConsp;
    return done(m_server.withGame([&](GameState& g) { return g.setTeam(id, number); }),
                "team " + line.from(1));
}

Console::Ran Console::renumber(const TypedLine&) {
    // The result and the player count come back together, so the message is built after the
    // callback from values taken in one visit to the game.
    const auto [ok, count] = m_server.withGame(
        [](GameState& g) { return std::pair(g.renumberPlayers(), g.players().size()); });
    return done(ok, ok ? "renumbered " + std::to_string(count) + " players"
                       : "renumber needs at least 2 players");
}

Console::Ran Console::rounds(const TypedLine& line) {
    if (line.word(2).empty()) {
        return Ran::Incomplete;
    }
    const int igi = IdOf(line.word(1));
    const int consp = IdOf(line.word(2));
    // Both totals are replaced in a single callback, so they change together.
    m_server.withGame([&](GameState& g) {
        g.settings().roundsWonIgi = igi;
        g.settings().roundsWonConsp = consp;
    });
    say("rounds won: IGI " + std::to_string(igi) + ", Consp " + std::to_string(consp));
    return Ran::Done;
}

Console::Ran Console::map(const TypedLine& line) {
    const std::string map = line.from(1);
    if (map.empty()) {
        return Ran::Incomplete;
    }
    m_server.withGame([&](GameState& g) { g.setMap(PL(map)); });
    say("map " + map);
    return Ran::Done;
}

Console::Ran Console::roundEnd(const TypedLine& line) {
    const std::string team = line.word(1);
    if (!team.empty() && team != "igi" && team != "consp") {
        return Ran::Incomplete;
    }
    const auto [igi, consp] = m_server.withGame([&](GameState& g) {
        int winner = team == "igi" ? kTeamIgi : kTeamConsp;
        // Without a named team the frags of the current players are added up per team, before
        // endRound is called. A tie goes to IGI: 12 to 12 gives IGI the round, and Consp needs 13.
        if (team.empty()) {
            int frags[2] = {0, 0};
            for (const SimulatedPlayer& p : g.players()) {
                frags[p.team == kTeamIgi ? 0 : 1] += p.frags;
            }
            winner = frags[1] > frags[0] ? kTeamConsp : kTeamIgi;
        }
        g.endRound(winner);
        return std::pair(g.settings().roundsWonIgi, g.settings().roundsWonConsp);
    });
    say("round ended; rounds won: IGI " + std::to_string(igi) + ", Consp " + std::to_string(consp));
    return Ran::Done;
}

Console::Ran Console::timeLeft(const TypedLine& line) {
    const std::string clock = line.word(1);
    const std::size_t colon = clock.find(':');
    if (colon == std::string::npos) {
        return Ran::Incomplete;
    }
    const int minutes = IdOf(clock.substr(0, colon));
    const std::string secondsText = clock.substr(colon + 1);
    // Seconds must be exactly two characters, so "5:07" is 307 seconds while "5:7" is rejected
    // rather than guessed at. The -1 falls into the range test below.
    const int seconds = secondsText.size() == 2 ? IdOf(secondsText) : -1;
    if (minutes < 0 || seconds < 0 || seconds > 59) {
        return Ran::Incomplete;
    }
    const auto left = std::chrono::minutes(minutes) + std::chrono::seconds(seconds);
    // The time limit is fetched along with the result so that a refusal can say which limit the
    // time was held against.
    const auto [ok, limit] = m_server.withGame([&](GameState& g) {
        return std::pair(g.setTimeLeft(left), g.settings().timeLimitMinutes);
    });
    return done(ok, "timeleft " + clock +
                        (ok ? "" : " (the time limit is " + std::to_string(limit) + " minutes)"));
}

Console::Ran Console::resetMaps(const TypedLine&) {
    // The rotation is counted after the reset, so the message gives the restored number of maps.
    const std::size_t count = m_server.withGame([](GameState& g) {
        g.resetRotation();
        return g.rotation().size();
    });
    say("map rotation reset: " + std::to_string(count) + " maps");
    return Ran::Done;
}

Console::Ran Console::restart(const TypedLine& line) {
    const std::string word = line.word(1);
    // Zero stands for "no argument" from here on. That is why a typed 0 is rejected below,
    // together with unreadable and negative numbers: it would otherwise mean a restart without an
    // end.
    const int seconds = word.empty() ? 0 : IdOf(word);
    if (seconds < 0 || (!word.empty() && seconds == 0)) {
        return Ran::Incomplete;
    }
    // Left empty, this tells the server to stay down until the start command calls endRestart().
    std::optional<std::chrono::milliseconds> down;
    if (seconds > 0) {
        down = std::chrono::seconds(seconds);
    }
    m_server.restart(down);
    say(seconds > 0 ? "restarting: answering nothing for " + std::to_string(seconds) + " s"
                    : "restarting: answering nothing until start");
    return Ran::Done;
}

Console::Ran Console::name(const TypedLine& line) {
    const std::string name = line.from(1);
    if (name.empty()) {
        return Ran::Incomplete;
    }
    m_server.withGame([&](GameState& g) { g.settings().hostName = PL(name); });
    say("server name " + name);
    return Ran::Done;
}

Console::Ran Console::maxPlayers(const TypedLine& line) {
    if (line.word(1).empty()) {
        return Ran::Incomplete;
    }
    const int max = IdOf(line.word(1));
    m_server.withGame([&](GameState& g) { g.setMaxPlayers(max); });
    // Reads the setting back instead of echoing the argument, so the message shows the value the
    // game holds after the call.
    say("max players " +
        std::to_string(m_server.withGame([](GameState& g) { return g.settings().maxPlayers; })));
    return Ran::Done;
}

Console::Ran Console::password(const TypedLine& line) {
    const std::string password = line.from(1);
    m_server.setPassword(PL(password));
    say("password \"" + password + "\"");
    return Ran::Done;
}

Console::Ran Console::step(const TypedLine& line) {
    // No argument means one step. A count that cannot be read is -1 and is raised to 0, so "step
    // x" reports "stepped 0".
    const int steps = line.from(1).empty() ? 1 : std::max(0, IdOf(line.word(1)));
    m_server.step(steps);
    say("stepped " + std::to_string(steps));
    return Ran::Done;
}

Console::Ran Console::list(const TypedLine&) {
    // With the lag in each ping, as the status reply shows it.
    const auto players = m_server.withGame([](GameState& game) {
        // Works on a copy: the pings are overwritten for display only, and the rows can be printed
        // after the callback has returned.
        std::vector<SimulatedPlayer> shown = game.players();
        for (SimulatedPlayer& p : shown) {
            p.ping = game.reportedPing(p);
        }
        return shown;
    });
    say(std::to_string(players.size()) + " players");
    for (const auto& p : players) {
        char row[96];
        // The address column of 22 holds the longest dotted address with a five-digit port, which
        // is 21 characters. snprintf cuts an overlong row to the buffer; the nick is appended
        // outside it, so its length is not bound by the 96 characters.
        std::snprintf(row, sizeof row, "%3d %-5s %4d/%-4d ping %3d  %-22s ", p.id,
                      p.team == kTeamIgi ? "IGI" : "Consp", p.frags, p.deaths, p.ping,
                      p.address.c_str());
        m_output.line(std::string("  ") + row + Shown(p.nick));
    }
    return Ran::Done;
}

Console::Ran Console::status(const TypedLine&) {
    m_output.line(Escaped(m_server.statusReply()));
    return Ran::Done;
}

Console::Ran Console::send(const TypedLine& line) {
    const std::string text = line.from(1);
    if (text.empty()) {
        return Ran::Incomplete;
    }
    // The server's result decides the wording: when it could not send, the line reads "refused:
    // send ...".
    return done(m_server.sendToLastSender(PL(text)), "send " + text);
}

Console::Ran Console::quit(const TypedLine&) {
    // Ends nothing itself. run() turns this into false, and its caller decides what to do about
    // it.
    return Ran::Quit;
}

}  // namespace standin
