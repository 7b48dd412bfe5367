// igi2-standin: a stand-in IGI 2 dedicated server on 127.0.0.1 for the demo
// and for trying the program without a real server.
//
// Driven from standard input (one command a line, "help" lists them) and by
// signals: SIGUSR1 toggles silence, SIGUSR2 closes or reopens the port,
// SIGINT and SIGTERM end it. Standard input reaching its end changes nothing.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "IntegerText.h"
#include "LogLine.h"
#include "StandinServer.h"

namespace {

using standin::GameState;
using standin::StandinServer;

constexpr std::uint16_t kDefaultPort = 26001;
constexpr int kDefaultStepMs = 3000;
// Enough history for the "history" command without growing for ever.
constexpr std::size_t kRecordLimit = 1000;

constexpr const char* kUsage =
    "usage: igi2-standin [options]\n"
    "  --port N          UDP port on 127.0.0.1 (default 26001; 0 picks a free one)\n"
    "  --password P      remote administration password (default \"secret\")\n"
    "  --seed S          seed of the simulated game (default 1)\n"
    "  --step-ms MS      simulation step period in ms (default 3000; 0 = no steps)\n"
    "  --name TEXT       server name in the status reply\n"
    "  --map NAME        starting map\n"
    "  --max-players N   player slots (1..100, default 24)\n"
    "  --silent          start silent: read and print, answer nothing\n"
    "  --replies         print every reply datagram too\n"
    "  --log FILE        append every printed line to FILE as well\n"
    "Signals: SIGUSR1 toggles silence, SIGUSR2 closes/reopens the port,\n"
    "SIGINT and SIGTERM end the program. Type \"help\" for the commands.\n";

constexpr const char* kCommands =
    "commands:\n"
    "  silent | talk             stop answering (still print) | answer again\n"
    "  stop | start              close the port (clients get port unreachable) | reopen it\n"
    "  join <nick>               a player joins (lowest free id, smaller team)\n"
    "  leave <nick or id>        a player leaves\n"
    "  rename <id> <nick>        change a nick\n"
    "  score <id> <frags> <deaths>\n"
    "  ping <id> <ms>\n"
    "  team <id> igi|consp\n"
    "  rounds <igi> <consp>      rounds won by each team\n"
    "  map <name> | name <text> | maxplayers <n> | password <text>\n"
    "  step [n]                  advance the simulation n steps now\n"
    "  list                      players\n"
    "  status                    the status reply as it is now\n"
    "  send <text>               send a datagram to the last sender, unasked\n"
    "  quit                      end the program";

struct Arguments {
    standin::StandinOptions options{kDefaultPort};
    int stepMs = kDefaultStepMs;
    std::optional<Text> name;
    std::optional<Text> map;
    std::optional<int> maxPlayers;
    bool silent = false;
    bool showReplies = false;
    std::string logPath;
};

// Where every line goes: standard output and the optional log file. Both
// threads print, so one line is written whole before the next starts.
class Output {
public:
    ~Output() {
        if (m_log != nullptr) {
            std::fclose(m_log);
        }
    }
    bool openLog(const std::string& path) {
        m_log = std::fopen(path.c_str(), "a");
        return m_log != nullptr;
    }
    void line(const std::string& text) {
        std::lock_guard lock(m_mutex);
        for (std::FILE* file : {stdout, m_log}) {
            if (file != nullptr) {
                std::fputs(text.c_str(), file);
                std::fputc('\n', file);
                std::fflush(file);
            }
        }
    }

private:
    std::mutex m_mutex;
    std::FILE* m_log = nullptr;
};

bool ParseInt(const std::string& text, long min, long max, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && errno == 0 && value >= min && value <= max;
}

bool ParseArguments(int argc, char** argv, Arguments& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (option == "--silent") {
            args.silent = true;
            continue;
        }
        if (option == "--replies") {
            args.showReplies = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "igi2-standin: %s needs a value\n", option.c_str());
            return false;
        }
        const std::string value = argv[++i];
        long number = 0;
        bool ok = true;
        if (option == "--port") {
            ok = ParseInt(value, 0, 65535, number);
            args.options.port = static_cast<std::uint16_t>(number);
        } else if (option == "--password") {
            args.options.password = PL(value);
        } else if (option == "--seed") {
            ok = ParseInt(value, 0, 0xFFFFFFFFL, number);
            args.options.seed = static_cast<std::uint32_t>(number);
        } else if (option == "--step-ms") {
            ok = ParseInt(value, 0, 3600000, number);
            args.stepMs = static_cast<int>(number);
        } else if (option == "--name") {
            args.name = PL(value);
        } else if (option == "--map") {
            args.map = PL(value);
        } else if (option == "--max-players") {
            ok = ParseInt(value, 1, standin::kMostPlayers, number);
            args.maxPlayers = static_cast<int>(number);
        } else if (option == "--log") {
            args.logPath = value;
        } else {
            std::fprintf(stderr, "igi2-standin: unknown option %s\n%s", option.c_str(), kUsage);
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "igi2-standin: bad value for %s: %s\n", option.c_str(),
                         value.c_str());
            return false;
        }
    }
    return true;
}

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

class Console {
public:
    Console(StandinServer& server, Output& output) : m_server(server), m_output(output) {}

    // Runs one line of standard input; false when the program is to end.
    bool run(const std::string& line);

    void toggleSilence() {
        m_server.setSilent(!m_server.silent());
        say(m_server.silent() ? "silent: datagrams are read but not answered"
                              : "talking: datagrams are answered");
    }
    void toggleRunning() {
        if (m_server.running()) {
            stopServer();
        } else {
            startServer();
        }
    }
    void say(const std::string& text) { m_output.line("* " + text); }

private:
    void stopServer() {
        m_server.stop();
        say("stopped: port " + std::to_string(m_server.port()) + " closed");
    }
    void startServer() {
        try {
            m_server.start();
            say("listening on 127.0.0.1:" + std::to_string(m_server.port()));
        } catch (const std::system_error& e) {
            say(std::string("cannot reopen the port: ") + e.what());
        }
    }
    int idOf(const std::string& word) {
        std::int32_t id = -1;
        return TryTextToInt(word, id) ? id : -1;
    }
    void list();

    StandinServer& m_server;
    Output& m_output;
};

void Console::list() {
    const auto players = m_server.withGame([](GameState& game) { return game.players(); });
    say(std::to_string(players.size()) + " players");
    for (const auto& p : players) {
        char row[96];
        std::snprintf(row, sizeof row, "%3d %-5s %4d/%-4d ping %3d  %-22s ", p.id,
                      p.team == standin::kTeamIgi ? "IGI" : "Consp", p.frags, p.deaths, p.ping,
                      p.address.c_str());
        m_output.line(std::string("  ") + row + Shown(p.nick));
    }
}

bool Console::run(const std::string& line) {
    // "rest" is what follows the command word, "afterFirst" what follows
    // its first argument: nicks and names may hold blanks.
    const std::string command = WordAt(line, 0);
    const std::string rest = After(line, 1);
    const std::string afterFirst = After(line, 2);
    const std::string a = WordAt(line, 1);
    const std::string b = WordAt(line, 2);
    const std::string c = WordAt(line, 3);

    const auto done = [this](bool ok, const std::string& what) {
        say(ok ? what : "refused: " + what);
    };
    if (command.empty()) {
        return true;
    }
    if (command == "quit" || command == "exit") {
        return false;
    }
    if (command == "help") {
        m_output.line(kCommands);
    } else if (command == "silent") {
        m_server.setSilent(true);
        say("silent: datagrams are read but not answered");
    } else if (command == "talk") {
        m_server.setSilent(false);
        say("talking: datagrams are answered");
    } else if (command == "stop") {
        stopServer();
    } else if (command == "start") {
        startServer();
    } else if (command == "join" && !rest.empty()) {
        const int id = m_server.withGame([&](GameState& g) { return g.addPlayer(PL(rest)); });
        done(id >= 0, "join " + rest + (id >= 0 ? " as id " + std::to_string(id) : ""));
    } else if (command == "leave" && !rest.empty()) {
        const bool ok = m_server.withGame([&](GameState& g) {
            const int byNick = g.findPlayerByNick(PL(rest));
            return g.removePlayer(byNick >= 0 ? byNick : idOf(rest));
        });
        done(ok, "leave " + rest);
    } else if (command == "rename" && !afterFirst.empty()) {
        const int id = idOf(a);
        done(m_server.withGame([&](GameState& g) { return g.renamePlayer(id, PL(afterFirst)); }),
             "rename " + a + " to " + afterFirst);
    } else if (command == "score" && !c.empty()) {
        const int id = idOf(a);
        const int frags = idOf(b);
        const int deaths = idOf(c);
        done(m_server.withGame([&](GameState& g) { return g.setScore(id, frags, deaths); }),
             "score " + rest);
    } else if (command == "ping" && !b.empty()) {
        const int id = idOf(a);
        const int ping = idOf(b);
        done(m_server.withGame([&](GameState& g) { return g.setPing(id, ping); }), "ping " + rest);
    } else if (command == "team" && (b == "igi" || b == "consp")) {
        const int id = idOf(a);
        const int team = b == "igi" ? standin::kTeamIgi : standin::kTeamConsp;
        done(m_server.withGame([&](GameState& g) { return g.setTeam(id, team); }), "team " + rest);
    } else if (command == "rounds" && !b.empty()) {
        const int igi = idOf(a);
        const int consp = idOf(b);
        m_server.withGame([&](GameState& g) {
            g.settings().roundsWonIgi = igi;
            g.settings().roundsWonConsp = consp;
        });
        say("rounds won: IGI " + std::to_string(igi) + ", Consp " + std::to_string(consp));
    } else if (command == "map" && !rest.empty()) {
        m_server.withGame([&](GameState& g) { g.setMap(PL(rest)); });
        say("map " + rest);
    } else if (command == "name" && !rest.empty()) {
        m_server.withGame([&](GameState& g) { g.settings().hostName = PL(rest); });
        say("server name " + rest);
    } else if (command == "maxplayers" && !a.empty()) {
        const int max = idOf(a);
        m_server.withGame([&](GameState& g) { g.setMaxPlayers(max); });
        say("max players " + std::to_string(m_server.withGame(
                                 [](GameState& g) { return g.settings().maxPlayers; })));
    } else if (command == "password") {
        m_server.setPassword(PL(rest));
        say("password \"" + rest + "\"");
    } else if (command == "step") {
        const int steps = rest.empty() ? 1 : idOf(a);
        m_server.step(steps < 0 ? 0 : steps);
        say("stepped " + std::to_string(steps < 0 ? 0 : steps));
    } else if (command == "list") {
        list();
    } else if (command == "status") {
        m_output.line(standin::Escaped(m_server.statusReply()));
    } else if (command == "send" && !rest.empty()) {
        done(m_server.sendToLastSender(PL(rest)), "send " + rest);
    } else {
        say("unknown command or missing argument: " + line + " (try \"help\")");
    }
    return true;
}

// Reads standard input without blocking the loop; complete lines only.
class LineReader {
public:
    // False at the end of input or on a read error; the caller stops polling.
    bool read(std::vector<std::string>& lines) {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            return true;
        }
        if (n <= 0) {
            if (!m_pending.empty()) {
                lines.push_back(m_pending);
                m_pending.clear();
            }
            return false;
        }
        m_pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
            std::string line = m_pending.substr(0, end);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(std::move(line));
            m_pending.erase(0, end + 1);
        }
        return true;
    }

private:
    std::string m_pending;
};

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!ParseArguments(argc, argv, args)) {
        return 2;
    }
    Output output;
    if (!args.logPath.empty() && !output.openLog(args.logPath)) {
        std::fprintf(stderr, "igi2-standin: cannot open %s: %s\n", args.logPath.c_str(),
                     std::strerror(errno));
        return 1;
    }

    // The signals are taken from a descriptor in the loop below; blocked here,
    // before the server thread exists, so that no thread takes them the
    // default way.
    sigset_t handled;
    sigemptyset(&handled);
    for (const int s : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) {
        sigaddset(&handled, s);
    }
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    const int signals = signalfd(-1, &handled, SFD_CLOEXEC);
    if (signals < 0) {
        std::perror("igi2-standin: signalfd");
        return 1;
    }

    StandinServer server(args.options);
    server.setRecordLimit(kRecordLimit);
    server.setSilent(args.silent);
    server.withGame([&](GameState& game) {
        if (args.name) {
            game.settings().hostName = *args.name;
        }
        if (args.map) {
            game.setMap(*args.map);
        }
        if (args.maxPlayers) {
            game.setMaxPlayers(*args.maxPlayers);
        }
    });
    server.setOnReceived([&output, &args](const standin::ReceivedDatagram& datagram) {
        output.line(standin::LogLine(datagram));
        if (args.showReplies) {
            for (const Text& reply : datagram.replies) {
                output.line("    <- |" + standin::Escaped(reply) + "|");
            }
        }
    });
    try {
        server.start();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "igi2-standin: cannot listen on 127.0.0.1:%u: %s\n",
                     static_cast<unsigned>(args.options.port), e.what());
        return 1;
    }
    // Scripts read the port from this first line when they asked for port 0.
    output.line("* listening on 127.0.0.1:" + std::to_string(server.port()) +
                (args.silent ? " (silent)" : "") + ", password \"" + Shown(args.options.password) +
                "\", seed " + std::to_string(args.options.seed) + "; \"help\" lists commands");

    Console console(server, output);
    LineReader reader;
    bool readingInput = true;
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(args.stepMs);
    auto nextStep = Clock::now() + period;

    for (;;) {
        pollfd fds[2] = {{signals, POLLIN, 0}, {readingInput ? STDIN_FILENO : -1, POLLIN, 0}};
        int timeout = -1;
        if (args.stepMs > 0) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextStep - Clock::now());
            timeout = static_cast<int>(std::max<std::int64_t>(0, wait.count()));
        }
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) {
            std::perror("igi2-standin: poll");
            break;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            if (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                const auto number = static_cast<int>(info.ssi_signo);
                if (number == SIGUSR1) {
                    console.toggleSilence();
                } else if (number == SIGUSR2) {
                    console.toggleRunning();
                } else {
                    console.say(std::string("ending on ") + strsignal(number));
                    break;
                }
            }
        }
        if (readingInput && fds[1].revents != 0) {
            std::vector<std::string> lines;
            readingInput = reader.read(lines);
            bool quit = false;
            for (const std::string& line : lines) {
                if (!console.run(line)) {
                    quit = true;
                    break;
                }
            }
            if (quit) {
                console.say("ending on quit");
                break;
            }
        }
        if (args.stepMs > 0 && Clock::now() >= nextStep) {
            server.step(1, period);
            nextStep += period;
            // After a long stall (a suspended terminal) go on from now
            // instead of catching up with a burst of steps.
            if (nextStep < Clock::now()) {
                nextStep = Clock::now() + period;
            }
        }
    }
    server.stop();
    ::close(signals);
    return 0;
}
