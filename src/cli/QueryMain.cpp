// zorbalin-query: the status of one or more game servers for scripts, as the
// window decodes it.
#include <QCoreApplication>

#include <algorithm>
#include <vector>

#include "base/Failure.h"
#include "cli/StatusJson.h"
#include "cli/StatusReport.h"
#include "program/CommandLine.h"
#include "query/ExitStatus.h"
#include "query/ServerAddress.h"
#include "query/StatusQuery.h"
#include "translation/InstallTranslation.h"

namespace {

// The help text of --retries repeats this bound as "0 to 100", so the two change together. At 100
// a silent server is asked up to 101 times, the first ask included.
constexpr int kMostRetries = 100;

// The order promised here is kept by Servers, which gathers the arguments before the lists, and by
// main, which reports by index.
const QString kDescription = QStringLiteral(
    "Asks IGI 2 game servers for their status, as the Zorbalin window does, and\n"
    "prints the window's server information and both teams' players (or, with\n"
    "--json, one JSON object per server and line). Several servers are asked at\n"
    "the same time and reported in the order given: first those named as\n"
    "arguments, then those of the lists.");

// The servers the command line names, in its order; nothing once a usage
// error is told.
std::optional<std::vector<ServerAddress>> Servers(const QCommandLineParser& parser,
                                                  const QCommandLineOption& list) {
    // Nothing is sorted or dropped: a server named both as an argument and in a list appears
    // twice, is asked twice and is reported twice.
    std::vector<ServerAddress> servers;
    for (const QString& argument : parser.positionalArguments()) {
        Text problem;
        // A server parsed from an argument has an empty name, which is how Heading and StatusJson
        // tell it from a list entry.
        const auto server = ParseServerArgument(FromUnicode(argument), problem);
        if (!server) {
            CommandLine::usageError("'" + FromUnicode(argument) + "': " + problem);
            return std::nullopt;
        }
        servers.push_back(*server);
    }
    for (const QString& path : parser.values(list)) {
        try {
            // ServersOfList throws at the first entry it cannot use, so one bad entry ends the
            // whole run as a usage error before any server is asked.
            const std::vector<ServerAddress> listed = ServersOfList(FileName(path));
            servers.insert(servers.end(), listed.begin(), listed.end());
        } catch (const Failure& failure) {
            CommandLine::usageError("the server list '" + FromUnicode(path) +
                                    "': " + failure.message());
            return std::nullopt;
        }
    }
    // Reached with no arguments and no --list, but also when the lists given hold only blank
    // entries, which ServersOfList skips without a failure.
    if (servers.empty()) {
        CommandLine::usageError("no server given");
        return std::nullopt;
    }
    return servers;
}

// A list entry named Alfa gives "== Alfa (HOST:26001) ==", a server named by an argument just "==
// HOST:26001 ==".
Text Heading(const ServerAddress& server) {
    return "== " +
           (server.name.empty() ? Describe(server) : server.name + " (" + Describe(server) + ")") +
           " ==";
}

}  // namespace

int main(int argc, char** argv) {
    // Comes first because QCoreApplication::arguments(), read below, needs the application object
    // to exist.
    QCoreApplication application(argc, argv);
    InstallSystemTranslation();
    CommandLine commandLine(
        QStringLiteral("zorbalin-query"), kDescription,
        ToUnicode(ExitStatusHelp(Program::Query,
                                 "Exit status (with several servers, the highest of them):")));
    QCommandLineParser& parser = commandLine.parser();
    parser.addPositionalArgument(QStringLiteral("servers"),
                                 QStringLiteral("Servers to ask; the port is 26001 when left out."),
                                 QStringLiteral("HOST[:PORT]..."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per server and line; its keys "
                                                 "are in the manual page and the README."));
    const QCommandLineOption list(
        QStringLiteral("list"),
        QStringLiteral("Also ask the servers of a server list (the window's config.cfg)."),
        QStringLiteral("FILE"));
    const QCommandLineOption retries(
        QStringLiteral("retries"),
        QStringLiteral("Ask up to N more times while no answer comes (0 to 100, default 0)."),
        QStringLiteral("N"));
    // The options have to be registered before parse runs; isSet, values and number then look them
    // up by these same objects.
    parser.addOptions({json, list, retries});
    commandLine.addTimeoutOption(
        QStringLiteral("How long to wait for each answer, and for the look-up of a host "
                       "name, 1 to 60000 ms (default 700)."));

    // A value here means that the run is already over, and it is the exit status to return; an
    // empty optional means go on.
    if (const auto done = commandLine.parse(QCoreApplication::arguments())) {
        return *done;
    }
    QueryOptions options;
    options.timeout = commandLine.timeout();
    if (const auto count = commandLine.number(retries, 0, 0, kMostRetries)) {
        options.retries = *count;
    } else {
        return exit_status::kUsage;
    }
    const auto servers = Servers(parser, list);
    if (!servers) {
        return exit_status::kUsage;
    }

    const std::vector<QueryResult> results = QueryServers(*servers, options);
    // Starts at the status of success, so that one server without an answer is enough to raise the
    // exit status, whatever the others did.
    int worst = exit_status::kAnswered;
    bool reported = false;
    for (std::size_t i = 0; i < results.size(); ++i) {
        // Results are matched to servers by position alone, so QueryServers has to return them in
        // the order of its input.
        const ServerAddress& server = (*servers)[i];
        const QueryResult& result = results[i];
        worst = std::max(worst, ExitStatusOf(result.outcome));
        // Told in both modes; with --json the same problem also stands in the object's "error".
        if (!result.outcome.answered()) {
            Complain(Describe(server) + ": " + result.outcome.problem);
        }
        // A server that did not answer still gets its object, so N servers give N lines. The
        // object is UTF-8, unlike the Windows-1250 lines of the report, hence the different print
        // function.
        if (parser.isSet(json)) {
            PrintUtf8Line(JsonLine(StatusJson(server, result)));
        } else if (result.outcome.answered()) {
            // The blank line goes between reports, not after each. If the second of three servers
            // is silent, the output is the first report, one blank line and the third report.
            if (reported) {
                PrintLine(Text());
            }
            // Counts the servers asked, not those that answered: when one of two is silent, the
            // heading still says whose report this is.
            if (servers->size() > 1) {
                PrintLine(Heading(server));
            }
            for (const Text& line : StatusReport(result)) {
                PrintLine(line);
            }
            reported = true;
        }
    }
    return Finished(worst);
}
