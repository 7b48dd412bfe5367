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

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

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

#include "base/IntegerText.h"
#include "standin/LogLine.h"
#include "standin/StandinServer.h"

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

// As sysexits.h has it, like the command-line programs: wrong usage.
constexpr int kUsageStatus = 64;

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

// The value of `option` as a whole number within low .. high.
bool NumberOf(const QCommandLineParser& parser, const QString& option, long low, long high,
              long& value) {
    const QString text = parser.value(option);
    if (ParseInt(text.toStdString(), low, high, value)) {
        return true;
    }
    std::fprintf(stderr, "igi2-standin: bad value for --%s: %s\n", option.toUtf8().constData(),
                 text.toUtf8().constData());
    return false;
}

// Reads the command line into `args`; the exit status when the program is to
// end at once (0 after --help, 64 on bad usage).
std::optional<int> ParseArguments(int argc, char** argv, Arguments& args) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    const QString valued[] = {QStringLiteral("port"),        QStringLiteral("password"),
                              QStringLiteral("seed"),        QStringLiteral("step-ms"),
                              QStringLiteral("name"),        QStringLiteral("map"),
                              QStringLiteral("max-players"), QStringLiteral("log")};
    for (const QString& name : valued) {
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    }
    parser.addOption(QCommandLineOption(QStringLiteral("silent")));
    parser.addOption(QCommandLineOption(QStringLiteral("replies")));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        const QString problem = parser.positionalArguments().isEmpty()
                                    ? parser.errorText()
                                    : QStringLiteral("unexpected argument ") +
                                          parser.positionalArguments().constFirst();
        std::fprintf(stderr, "igi2-standin: %s\n%s", problem.toUtf8().constData(), kUsage);
        return kUsageStatus;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const auto text = [&parser](const char* option) {
        return parser.value(QString::fromLatin1(option)).toStdString();
    };
    long number = 0;
    if (parser.isSet(QStringLiteral("port"))) {
        if (!NumberOf(parser, QStringLiteral("port"), 0, 65535, number)) {
            return kUsageStatus;
        }
        args.options.port = static_cast<std::uint16_t>(number);
    }
    if (parser.isSet(QStringLiteral("password"))) {
        args.options.password = PL(text("password"));
    }
    if (parser.isSet(QStringLiteral("seed"))) {
        if (!NumberOf(parser, QStringLiteral("seed"), 0, 0xFFFFFFFFL, number)) {
            return kUsageStatus;
        }
        args.options.seed = static_cast<std::uint32_t>(number);
    }
    if (parser.isSet(QStringLiteral("step-ms"))) {
        if (!NumberOf(parser, QStringLiteral("step-ms"), 0, 3600000, number)) {
            return kUsageStatus;
        }
        args.stepMs = static_cast<int>(number);
    }
    if (parser.isSet(QStringLiteral("name"))) {
        args.name = PL(text("name"));
    }
    if (parser.isSet(QStringLiteral("map"))) {
        args.map = PL(text("map"));
    }
    if (parser.isSet(QStringLiteral("max-players"))) {
        if (!NumberOf(parser, QStringLiteral("max-players"), 1, standin::kMostPlayers, number)) {
            return kUsageStatus;
        }
        args.maxPlayers = static_cast<int>(number);
    }
    args.logPath = text("log");
    args.silent = parser.isSet(QStringLiteral("silent"));
    args.showReplies = parser.isSet(QStringLiteral("replies"));
    return std::nullopt;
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

class Console {
public:
    Console(StandinServer& server, Output& output) : m_server(server), m_output(output) {}

    // Runs one line of standard input; false when the program is to end.
    bool run(const std::string& line);

    void toggleSilence() { setSilent(!m_server.silent()); }
    void toggleRunning() {
        if (m_server.running()) {
            stopServer();
        } else {
            startServer();
        }
    }
    void say(const std::string& text) { m_output.line("* " + text); }

private:
    // What running a command came to.
    enum class Ran {
        Done,
        Incomplete,  // an argument is missing or not one the command takes
        Quit,
    };
    // One console command: its name, its arguments and a line of help as
    // "help" shows them, and what runs it.
    struct Command {
        const char* name;
        const char* arguments;
        const char* help;
        Ran (Console::*run)(const TypedLine& line);
    };
    static const Command kCommands[];

    void setSilent(bool silent) {
        m_server.setSilent(silent);
        say(silent ? "silent: datagrams are read but not answered"
                   : "talking: datagrams are answered");
    }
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
        return TryTextToInt(Text::FromBytes(word), id) ? id : -1;
    }
    Ran done(bool ok, const std::string& what) {
        say(ok ? what : "refused: " + what);
        return Ran::Done;
    }

    Ran help(const TypedLine& line);
    Ran silent(const TypedLine&) {
        setSilent(true);
        return Ran::Done;
    }
    Ran talk(const TypedLine&) {
        setSilent(false);
        return Ran::Done;
    }
    Ran stop(const TypedLine&) {
        stopServer();
        return Ran::Done;
    }
    Ran start(const TypedLine&) {
        startServer();
        return Ran::Done;
    }
    Ran join(const TypedLine& line);
    Ran leave(const TypedLine& line);
    Ran rename(const TypedLine& line);
    Ran score(const TypedLine& line);
    Ran ping(const TypedLine& line);
    Ran team(const TypedLine& line);
    Ran rounds(const TypedLine& line);
    Ran map(const TypedLine& line);
    Ran name(const TypedLine& line);
    Ran maxPlayers(const TypedLine& line);
    Ran password(const TypedLine& line);
    Ran step(const TypedLine& line);
    Ran list(const TypedLine& line);
    Ran status(const TypedLine& line);
    Ran send(const TypedLine& line);
    Ran quit(const TypedLine&) { return Ran::Quit; }

    StandinServer& m_server;
    Output& m_output;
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

Console::Ran Console::help(const TypedLine&) {
    std::string text = "commands:";
    for (const Command& entry : kCommands) {
        std::string shown = std::string("  ") + entry.name;
        if (*entry.arguments != '\0') {
            shown += std::string(" ") + entry.arguments;
        }
        shown.resize(std::max<std::size_t>(shown.size() + 1, 29), ' ');
        text += "\n" + shown + entry.help;
    }
    m_output.line(text);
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
        return g.removePlayer(byNick >= 0 ? byNick : idOf(who));
    });
    return done(ok, "leave " + who);
}

Console::Ran Console::rename(const TypedLine& line) {
    const std::string nick = line.from(2);
    if (nick.empty()) {
        return Ran::Incomplete;
    }
    const int id = idOf(line.word(1));
    return done(m_server.withGame([&](GameState& g) { return g.renamePlayer(id, PL(nick)); }),
                "rename " + line.word(1) + " to " + nick);
}

Console::Ran Console::score(const TypedLine& line) {
    if (line.word(3).empty()) {
        return Ran::Incomplete;
    }
    const int id = idOf(line.word(1));
    const int frags = idOf(line.word(2));
    const int deaths = idOf(line.word(3));
    return done(m_server.withGame([&](GameState& g) { return g.setScore(id, frags, deaths); }),
                "score " + line.from(1));
}

Console::Ran Console::ping(const TypedLine& line) {
    if (line.word(2).empty()) {
        return Ran::Incomplete;
    }
    const int id = idOf(line.word(1));
    const int ping = idOf(line.word(2));
    return done(m_server.withGame([&](GameState& g) { return g.setPing(id, ping); }),
                "ping " + line.from(1));
}

Console::Ran Console::team(const TypedLine& line) {
    const std::string team = line.word(2);
    if (team != "igi" && team != "consp") {
        return Ran::Incomplete;
    }
    const int id = idOf(line.word(1));
    const int number = team == "igi" ? standin::kTeamIgi : standin::kTeamConsp;
    return done(m_server.withGame([&](GameState& g) { return g.setTeam(id, number); }),
                "team " + line.from(1));
}

Console::Ran Console::rounds(const TypedLine& line) {
    if (line.word(2).empty()) {
        return Ran::Incomplete;
    }
    const int igi = idOf(line.word(1));
    const int consp = idOf(line.word(2));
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
    const int max = idOf(line.word(1));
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
    const int steps = line.from(1).empty() ? 1 : std::max(0, idOf(line.word(1)));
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
                      p.team == standin::kTeamIgi ? "IGI" : "Consp", p.frags, p.deaths, p.ping,
                      p.address.c_str());
        m_output.line(std::string("  ") + row + Shown(p.nick));
    }
    return Ran::Done;
}

Console::Ran Console::status(const TypedLine&) {
    m_output.line(standin::Escaped(m_server.statusReply()));
    return Ran::Done;
}

Console::Ran Console::send(const TypedLine& line) {
    const std::string text = line.from(1);
    if (text.empty()) {
        return Ran::Incomplete;
    }
    return done(m_server.sendToLastSender(PL(text)), "send " + text);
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

// The signals are taken from a descriptor in the loop; blocked before the
// server thread exists, so that no thread takes them the default way. -1 when
// the descriptor cannot be made.
int TakeSignals() {
    sigset_t handled;
    sigemptyset(&handled);
    for (const int s : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) {
        sigaddset(&handled, s);
    }
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return signalfd(-1, &handled, SFD_CLOEXEC);
}

// The server as the options set it up, printing what it receives.
void Configure(StandinServer& server, const Arguments& args, Output& output) {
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
}

// Runs the console, the signals and the simulation steps until a signal or
// "quit" ends the program.
void Serve(StandinServer& server, Console& console, int signals, int stepMs) {
    LineReader reader;
    bool readingInput = true;
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(stepMs);
    auto nextStep = Clock::now() + period;

    for (;;) {
        pollfd fds[2] = {{signals, POLLIN, 0}, {readingInput ? STDIN_FILENO : -1, POLLIN, 0}};
        int timeout = -1;
        if (stepMs > 0) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextStep - Clock::now());
            timeout = static_cast<int>(std::max<std::int64_t>(0, wait.count()));
        }
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) {
            std::perror("igi2-standin: poll");
            return;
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
                    return;
                }
            }
        }
        if (readingInput && fds[1].revents != 0) {
            std::vector<std::string> lines;
            readingInput = reader.read(lines);
            for (const std::string& line : lines) {
                if (!console.run(line)) {
                    console.say("ending on quit");
                    return;
                }
            }
        }
        if (stepMs > 0 && Clock::now() >= nextStep) {
            server.step(1, period);
            nextStep += period;
            // After a long stall (a suspended terminal) go on from now
            // instead of catching up with a burst of steps.
            if (nextStep < Clock::now()) {
                nextStep = Clock::now() + period;
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (const std::optional<int> status = ParseArguments(argc, argv, args)) {
        return *status;
    }
    Output output;
    if (!args.logPath.empty() && !output.openLog(args.logPath)) {
        std::fprintf(stderr, "igi2-standin: cannot open %s: %s\n", args.logPath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    const int signals = TakeSignals();
    if (signals < 0) {
        std::perror("igi2-standin: signalfd");
        return 1;
    }

    StandinServer server(args.options);
    Configure(server, args, output);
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
    Serve(server, console, signals, args.stepMs);
    server.stop();
    ::close(signals);
    return 0;
}
