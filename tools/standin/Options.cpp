/*
 * Turns the command line into an Arguments value, driven by one table that also produces the help
 * text, so an option added to the table is parsed, listed and checked together. ParseArguments
 * lets Qt split the words first, answers --help next, and only then hands each given value to its
 * table entry. An entry converts the text, checks its range and stores it, or returns false, which
 * ends the parsing with the usage status. Options not given leave the defaults in Arguments
 * untouched.
 */
#include "standin/Options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace standin {
namespace {

// As sysexits.h has it, like the command-line programs: wrong usage.
constexpr int kUsageStatus = 64;

// Takes the whole text or nothing: strtol alone would read "12x" as 12, so the end pointer must
// stand on the terminator. It reports overflow only through errno, which is therefore cleared
// first. `value` is written even when the result is false, so callers use it only after true.
bool ParseInt(const std::string& text, long min, long max, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && errno == 0 && value >= min && value <= max;
}

// `text` as a whole number within low .. high into `into`; false when it is
// none.
template <typename Number>
bool TakeNumber(const std::string& text, long low, long high, Number& into) {
    long value = 0;
    if (!ParseInt(text, low, high, value)) {
        return false;
    }
    // The cast loses nothing as long as the caller's range fits Number: 0 .. 65535 for a port held
    // in 16 bits, for example.
    into = static_cast<Number>(value);
    return true;
}

// Chosen over the template above when the target is optional, being the more specialised of the
// two. The inner call passes a plain Number and so reaches the other one. On failure `into` keeps
// what it had, so an empty optional still means the option was not given.
template <typename Number>
bool TakeNumber(const std::string& text, long low, long high, std::optional<Number>& into) {
    Number value{};
    if (!TakeNumber(text, low, high, value)) {
        return false;
    }
    into = value;
    return true;
}

// One option: its name, the placeholder of its value as --help shows it
// (none for a switch), its line of help, and how its value is taken; a value
// it cannot take is a usage error.
struct Option {
    const char* name;
    // An empty string, not a null pointer, marks a switch: Usage and ParseArguments both look at
    // the first character.
    const char* value;
    const char* help;
    // A plain function pointer, which the table's lambdas convert to because they capture nothing;
    // this lets the table be constexpr.
    bool (*take)(const std::string& value, Arguments& args);
};

// The options, in the order --help lists them and their values are checked.
constexpr Option kOptions[] = {
    {"port", "N", "UDP port on 127.0.0.1 (default 26001; 0 picks a free one)",
     [](const std::string& value, Arguments& args) {
         return TakeNumber(value, 0, 65535, args.options.port);
     }},
    {"password", "P", "remote administration password (default \"secret\")",
     [](const std::string& value, Arguments& args) {
         args.options.password = PL(value);
         return true;
     }},
    {"seed", "S", "seed of the simulated game and the losses (default 1)",
     [](const std::string& value, Arguments& args) {
         return TakeNumber(value, 0, 0xFFFFFFFFL, args.options.seed);
     }},
    {"step-ms", "MS", "simulation step period in ms (default 3000; 0 = no steps)",
     [](const std::string& value, Arguments& args) {
         return TakeNumber(value, 0, 3600000, args.stepMs);
     }},
    {"name", "TEXT", "server name in the status reply",
     [](const std::string& value, Arguments& args) {
         args.name = PL(value);
         return true;
     }},
    {"map", "NAME", "starting map",
     [](const std::string& value, Arguments& args) {
         args.map = PL(value);
         return true;
     }},
    {"max-players", "N", "player slots (1..100, default 24)",
     [](const std::string& value, Arguments& args) {
         return TakeNumber(value, 1, kMostPlayers, args.maxPlayers);
     }},
    {"login-idle", "SECONDS", "forget logins idle that long; then commands need one",
     [](const std::string& value, Arguments& args) {
         long seconds = 0;
         // Zero is refused here because a loginIdle of zero means that logins are not forgotten at
         // all; the upper bound of 86400 seconds is one day.
         if (!ParseInt(value, 1, 86400, seconds)) {
             return false;
         }
         args.options.loginIdle = std::chrono::seconds(seconds);
         return true;
     }},
    {"drop-admin", "PERCENT", "lose that % of admin commands and, apart, of replies",
     [](const std::string& value, Arguments& args) {
         return TakeNumber(value, 0, 100, args.options.dropAdminPercent);
     }},
    {"control-port", "N", "console lines as datagrams on 127.0.0.1:N too (0: a free one)",
     [](const std::string& value, Arguments& args) {
         return TakeNumber(value, 0, 65535, args.controlPort);
     }},
    {"silent", "", "start silent: read and print, answer nothing",
     [](const std::string&, Arguments& args) {
         args.silent = true;
         return true;
     }},
    {"replies", "", "print every reply datagram too",
     [](const std::string&, Arguments& args) {
         args.showReplies = true;
         return true;
     }},
    {"log", "FILE", "append every printed line to FILE as well",
     [](const std::string& value, Arguments& args) {
         args.logPath = value;
         return true;
     }},
};

}  // namespace

std::string Usage() {
    std::string text = "usage: igi2-standin [options]\n";
    for (const Option& option : kOptions) {
        std::string shown = std::string("  --") + option.name;
        if (*option.value != '\0') {
            shown += std::string(" ") + option.value;
        }
        // Pads the left column to 23 characters so that the help texts line up, and keeps at least
        // one blank after a longer entry. "  --port N" has 10 characters and gets 13 blanks; "
        // --login-idle SECONDS" has 22 and gets one.
        shown.resize(std::max<std::size_t>(shown.size() + 1, 23), ' ');
        text += shown + option.help + "\n";
    }
    text +=
        "Signals: SIGUSR1 toggles silence, SIGUSR2 closes/reopens the port,\n"
        "SIGINT and SIGTERM end the program. Type \"help\" for the commands.\n";
    return text;
}

std::optional<int> ParseArguments(int argc, char** argv, Arguments& args) {
    // The program name goes in too, since QCommandLineParser skips the first element as such.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    for (const Option& option : kOptions) {
        parser.addOption(*option.value != '\0'
                             ? QCommandLineOption(QString::fromLatin1(option.name), QString(),
                                                  QString::fromLatin1(option.value))
                             : QCommandLineOption(QString::fromLatin1(option.name)));
    }
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    // parse() reports failure to the caller, where process() would print and exit by itself; this
    // keeps the exit status and the wording here. A stray positional argument is named in
    // preference to the parser's own error.
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        const QString problem = parser.positionalArguments().isEmpty()
                                    ? parser.errorText()
                                    : QStringLiteral("unexpected argument ") +
                                          parser.positionalArguments().constFirst();
        std::fprintf(stderr, "igi2-standin: %s\n%s", problem.toUtf8().constData(), Usage().c_str());
        return kUsageStatus;
    }
    // Help is answered before any value is checked, so "--port x --help" prints the usage and
    // returns 0.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    // Goes by the table's order, not the command line's, and stops at the first bad value; entries
    // before it have already changed `args`. For an option given twice, value() returns the last
    // one, so "--port 1 --port 2" takes 2.
    for (const Option& option : kOptions) {
        const QString name = QString::fromLatin1(option.name);
        if (!parser.isSet(name)) {
            continue;
        }
        const QString value = parser.value(name);
        if (!option.take(value.toStdString(), args)) {
            std::fprintf(stderr, "igi2-standin: bad value for --%s: %s\n", option.name,
                         value.toUtf8().constData());
            return kUsageStatus;
        }
    }
    return std::nullopt;
}

}  // namespace standin
