#include "standin/Console.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "base/IntegerText.h"
#include "standin/LogLine.h"

namespace standin {
namespace {

// Where the word with this index starts; the line's end when it has fewer.
std::size_t WordStart(const std::string& line, std::size_t index) {
    std::size_t at = line.find_first_not_of(' ');
    for (std::size_t k = 0; k < index && at != std::string::npos; ++k) {
        at = line.find_first_not_of(' ', line.find(' ', at));
    }
    return at == std::string::npos ? line.size() : at;
}

std::string WordAt(const std::string& line, std::size_t index) {
    const std::size_t start = WordStart(line, index);
    return line.substr(start, line.find(' ', start) - start);
}

// The line from its word with this index on, trailing blanks removed.
std::string After(const std::string& line, std::size_t index) {
    std::string rest = line.substr(WordStart(line, index));
    rest.erase(rest.find_last_not_of(' ') + 1);
    return rest;
}

// Terminal input is UTF-8; the game's texts are Windows-1250.
std::string Shown(const Text& text) {
    return cp1250::ToUtf8(text);
}

int IdOf(const std::string& word) {
    std::int32_t id = -1;
    return TryTextToInt(Text::FromBytes(word), id) ? id : -1;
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
    const std::string& m_line;
};

const Console::Command Console::kCommands[] = {
    {"help", "", "this list", &Console::help},
    {"silent", "", "stop answering (still print)", &Console::silent},
    {"talk", "", "answer again", &Console::talk},
    {"stop", "", "close the port (clients get port unreachable)", &Console::stop},
    {"start", "", "reopen the port", &Console::start},
    {"join", "<nick>", "a player joins (lowest free id, smaller team)", &Console::join},
    {"leave", "<nick or id>", "a player leaves", &Console::leave},
    {"rename", "<id> <nick>", "change a nick", &Console::rename},
    {"score", "<id> <frags> <deaths>", "set a player's score", &Console::score},
    {"ping", "<id> <ms>", "set a player's ping", &Console::ping},
    {"team", "<id> igi|consp", "move a player to a team", &Console::team},
    {"rounds", "<igi> <consp>", "rounds won by each team", &Console::rounds},
    {"map", "<name>", "change the map", &Console::map},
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
            break;
        }
    }
    say("unknown command or missing argument: " + text + " (try \"help\")");
    return true;
}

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
    try {
        m_server.start();
        say("listening on 127.0.0.1:" + std::to_string(m_server.port()));
    } catch (const std::system_error& e) {
        say(std::string("cannot reopen the port: ") + e.what());
    }
}

Console::Ran Console::done(bool ok, const std::string& what) {
    say(ok ? what : "refused: " + what);
    return Ran::Done;
}

Console::Ran Console::help(const TypedLine&) {
    std::string text = "commands:";
    for (const Command& entry : kCommands) {
        std::string shown = "  " + usageOf(entry);
        shown.resize(std::max<std::size_t>(shown.size() + 1, 29), ' ');
        text += "\n" + shown + entry.help;
    }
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
    startServer();
    return Ran::Done;
}

Console::Ran Console::join(const TypedLine& line) {
    const std::string nick = line.from(1);
    if (nick.empty()) {
        return Ran::Incomplete;
    }
    const int id = m_server.withGame([&](GameState& g) { return g.addPlayer(PL(nick)); });
    return done(id >= 0, "join " + nick + (id >= 0 ? " as id " + std::to_string(id) : ""));
}

Console::Ran Console::leave(const TypedLine& line) {
    const std::string who = line.from(1);
    if (who.empty()) {
        return Ran::Incomplete;
    }
    const bool ok = m_server.withGame([&](GameState& g) {
        const int byNick = g.findPlayerByNick(PL(who));
        return g.removePlayer(byNick >= 0 ? byNick : IdOf(who));
    });
    return done(ok, "leave " + who);
}

Console::Ran Console::rename(const TypedLine& line) {
    const std::string nick = line.from(2);
    if (nick.empty()) {
        return Ran::Incomplete;
    }
    const int id = IdOf(line.word(1));
    return done(m_server.withGame([&](GameState& g) { return g.renamePlayer(id, PL(nick)); }),
                "rename " + line.word(1) + " to " + nick);
}

Console::Ran Console::score(const TypedLine& line) {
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
    const int id = IdOf(line.word(1));
    const int ping = IdOf(line.word(2));
    return done(m_server.withGame([&](GameState& g) { return g.setPing(id, ping); }),
                "ping " + line.from(1));
}

Console::Ran Console::team(const TypedLine& line) {
    const std::string team = line.word(2);
    if (team != "igi" && team != "consp") {
        return Ran::Incomplete;
    }
    const int id = IdOf(line.word(1));
    const int number = team == "igi" ? kTeamIgi : kTeamConsp;
    return done(m_server.withGame([&](GameState& g) { return g.setTeam(id, number); }),
                "team " + line.from(1));
}

Console::Ran Console::rounds(const TypedLine& line) {
    if (line.word(2).empty()) {
        return Ran::Incomplete;
    }
    const int igi = IdOf(line.word(1));
    const int consp = IdOf(line.word(2));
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
    const int steps = line.from(1).empty() ? 1 : std::max(0, IdOf(line.word(1)));
    m_server.step(steps);
    say("stepped " + std::to_string(steps));
    return Ran::Done;
}

Console::Ran Console::list(const TypedLine&) {
    const auto players = m_server.withGame([](GameState& game) { return game.players(); });
    say(std::to_string(players.size()) + " players");
    for (const auto& p : players) {
        char row[96];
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
    return done(m_server.sendToLastSender(PL(text)), "send " + text);
}

Console::Ran Console::quit(const TypedLine&) {
    return Ran::Quit;
}

}  // namespace standin
