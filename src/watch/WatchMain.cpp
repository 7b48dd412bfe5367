// zorbalin-watch: every server of a list watched, its events logged on
// standard error and told to Discord (with a status card per server), ntfy
// and a webhook.
#include <QCoreApplication>

#include <cstdlib>
#include <thread>

#include "logfmt/Log.h"
#include "program/CommandLine.h"
#include "query/ExitStatus.h"
#include "translation/InstallTranslation.h"
#include "watch/ConfigPath.h"
#include "watch/EventLog.h"
#include "watch/HttpSender.h"
#include "watch/Messages.h"
#include "watch/PollPool.h"
#include "watch/StopRequest.h"
#include "watch/WatchConfig.h"
#include "watch/Watcher.h"

namespace {

const QString kDescription = QStringLiteral(
    "Watches every server of a list, each every few seconds, and logs when one stops answering,\n"
    "answers again, or (as configured) players join, a nick of the watch list joins, it fills\n"
    "or stays empty. The configuration is an INI file (see the manual page); without --config\n"
    "it is $XDG_CONFIG_HOME/zorbalin/watch.conf (~/.config/zorbalin/watch.conf), on Windows\n"
    "%APPDATA%\\zorbalin\\watch.conf. It must be readable by its owner only: it holds secrets.\n"
    "Each server gets one status card in Discord, edited in place; alerts go to every endpoint.");

std::vector<LogField> EndpointFields(const WatchConfig& config) {
    std::vector<LogField> fields;
    for (const DestinationConfig& destination : config.destinations) {
        fields.emplace_back(destination.kind, destination.url.shown());
    }
    return fields;
}

WatchRules RulesOf(const WatchSetup& setup) {
    return {.events = setup.config.events, .watchlist = setup.watchlist};
}

// Every server polled once, all at once; what each would show is printed.
int PollOnce(const WatchSetup& setup, const QueryOptions& options) {
    PollPool pool(PollThreadsFor(setup.servers.size(), options.timeout, setup.config.interval),
                  [options](const ServerAddress& server) { return QueryServer(server, options); });
    std::vector<WatchedServer> states(setup.servers.size());
    for (std::size_t i = 0; i < setup.servers.size(); ++i) {
        pool.submit(i, setup.servers[i]);
    }
    int worst = exit_status::kAnswered;
    for (std::size_t left = setup.servers.size(); left > 0;) {
        pool.waitFinished(std::chrono::steady_clock::now() + std::chrono::seconds(1));
        for (PollPool::Finished& poll : pool.takeFinished()) {
            --left;
            worst = std::max(worst, ExitStatusOf(poll.result.outcome));
            for (const WatchEvent& event :
                 TakePoll(states[poll.server], poll.result, RulesOf(setup), WatchClock::now())) {
                Log(EventLine(setup.servers[poll.server], states[poll.server], event));
            }
        }
    }
    // In the list's order, whichever answered first: each server's state,
    // and the status card it would post (the first post waits for the
    // message, to keep its id for the edits).
    for (std::size_t i = 0; i < setup.servers.size(); ++i) {
        PrintUtf8Line(QByteArray::fromStdString(StateLine(setup.servers[i], states[i])));
        if (const DestinationConfig* discord = setup.config.destination("discord")) {
            const std::optional<std::chrono::seconds> sinceAnswer =
                states[i].lastAnswer ? std::optional(std::chrono::seconds(0)) : std::nullopt;
            PrintUtf8Line(QByteArray::fromStdString(
                "  POST " + discord->url.shown() + "?wait=true " +
                DiscordCard(
                    {setup.servers[i], states[i], std::chrono::system_clock::now(), sinceAnswer})));
        }
    }
    return Finished(worst);
}

// How long ago the last answer came, for the card.
std::optional<std::chrono::seconds> SinceAnswer(const WatchedServer& state) {
    if (!state.lastAnswer) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(WatchClock::now() - *state.lastAnswer);
}

struct Endpoints {
    HttpSender::Settings settings;
    std::optional<std::size_t> ntfy;
    std::optional<Secret> ntfyToken;
    std::optional<std::size_t> webhook;
    std::optional<Secret> webhookSecret;
};

Endpoints EndpointsOf(const WatchSetup& setup, const std::string& cardIdsPath,
                      const std::string& caFile) {
    Endpoints endpoints;
    HttpSender::Settings& settings = endpoints.settings;
    settings.servers = setup.servers;
    settings.cardIdsPath = cardIdsPath;
    settings.caFile = caFile;
    if (const DestinationConfig* discord = setup.config.destination("discord")) {
        settings.cardEndpoint = settings.endpoints.size();
        settings.endpoints.push_back(discord->url);
    }
    if (const DestinationConfig* ntfy = setup.config.destination("ntfy")) {
        endpoints.ntfy = settings.endpoints.size();
        endpoints.ntfyToken = ntfy->secret;
        settings.endpoints.push_back(ntfy->url);
    }
    if (const DestinationConfig* webhook = setup.config.destination("webhook")) {
        endpoints.webhook = settings.endpoints.size();
        endpoints.webhookSecret = webhook->secret;
        settings.endpoints.push_back(webhook->url);
    }
    return endpoints;
}

// What waits to be sent when a stop is asked for gets this long to go.
constexpr std::chrono::seconds kLastSendings{5};

int Watch(const WatchSetup& setup, const QueryOptions& options, const std::string& cardIdsPath,
          const std::string& caFile) {
    Endpoints endpoints = EndpointsOf(setup, cardIdsPath, caFile);
    const std::optional<std::size_t> discord = endpoints.settings.cardEndpoint;
    HttpSender sender(std::move(endpoints.settings),
                      [](LogLevel level, const std::string& message,
                         const std::vector<LogField>& fields) { Log(level, message, fields); });
    PollPool pool(PollThreadsFor(setup.servers.size(), options.timeout, setup.config.interval),
                  [options](const ServerAddress& server) { return QueryServer(server, options); });
    const auto tell = [&](const ServerAddress& server, const WatchedServer& state,
                          const WatchEvent& event) {
        Log(EventLine(server, state, event));
        const ServerFacts facts{server, state, std::chrono::system_clock::now(),
                                SinceAnswer(state)};
        const EventText text = TextOfEvent(event, facts);
        if (discord) {
            sender.send(*discord, AlertDelivery({.method = "POST",
                                                 .headers = {{"Content-Type", "application/json"}},
                                                 .body = DiscordAlert(text)}));
        }
        if (endpoints.ntfy) {
            sender.send(*endpoints.ntfy,
                        AlertDelivery(NtfyRequest(event, text, endpoints.ntfyToken)));
        }
        if (endpoints.webhook) {
            sender.send(*endpoints.webhook,
                        AlertDelivery(WebhookRequest(event, text, facts, endpoints.webhookSecret)));
        }
    };
    const auto polled = [&](std::size_t server, const WatchedServer& state) {
        if (discord) {
            sender.updateCard(server, state.shown,
                              DiscordCard({setup.servers[server], state,
                                           std::chrono::system_clock::now(), SinceAnswer(state)}));
        }
    };
    Watcher watcher(setup.servers, setup.config.interval, RulesOf(setup), pool, tell,
                    WatchClock::now(), polled);
    while (!StopRequested()) {
        const WatchClock::time_point next = watcher.step(WatchClock::now());
        // A stop asked for is seen within half a second, whatever the
        // interval.
        watcher.wait(std::min(next, WatchClock::now() + std::chrono::milliseconds(500)));
    }
    Log(LogLevel::Info, "stopping", {{"waiting", std::to_string(sender.pending())}});
    const WatchClock::time_point end = WatchClock::now() + kLastSendings;
    while (sender.pending() > 0 && WatchClock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return exit_status::kAnswered;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    InstallSystemTranslation();
    CommandLine commandLine(QStringLiteral("zorbalin-watch"), kDescription,
                            ToUnicode(ExitStatusHelp(Program::Watch, "Exit status:")));
    QCommandLineParser& parser = commandLine.parser();
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("The configuration file (the service's: "
                                                   "/etc/zorbalin/watch.conf)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral("Read the configuration and its lists, check every endpoint's form, tell "
                       "what is wrong, and exit (0 or 64)."));
    const QCommandLineOption once(
        QStringLiteral("once"),
        QStringLiteral("Poll every server once, send nothing, print what each shows, and exit."));
    const QCommandLineOption caFile(
        QStringLiteral("ca-file"),
        QStringLiteral("PEM certificates to trust besides the system's, for an endpoint "
                       "with a private CA."),
        QStringLiteral("FILE"));
    const QCommandLineOption state(
        QStringLiteral("state"),
        QStringLiteral("Where the status cards' message ids are kept (default: "
                       "$STATE_DIRECTORY/cards for the service, else the configuration's "
                       "name with .cards)."),
        QStringLiteral("FILE"));
    parser.addOptions({config, check, once, caFile, state});
    commandLine.addTimeoutOption(
        QStringLiteral("How long each poll waits for the answer, and for the look-up of a host "
                       "name, 1 to 60000 ms (default 700)."));
    commandLine.addLogOptions();
    if (const auto done = commandLine.parse(QCoreApplication::arguments())) {
        return *done;
    }
    SetLogging(commandLine.logSettings());
    if (!parser.positionalArguments().isEmpty()) {
        return CommandLine::usageError("it takes no arguments, only options");
    }
    std::string path;
    if (parser.isSet(config)) {
        path = FileName(parser.value(config));
    } else if (const std::optional<std::string> found = DefaultConfigPath()) {
        path = *found;
    } else {
        return CommandLine::usageError(
            "no --config, and no home folder to find the configuration in");
    }

    SetupReading reading = ReadWatchSetup(path);
    const std::string caPath = parser.isSet(caFile) ? FileName(parser.value(caFile)) : "";
    if (const std::optional<std::string> problem = HttpSender::ProblemOfCaFile(caPath)) {
        reading.problems.push_back("--ca-file " + *problem);
        reading.setup.reset();
    }
    for (const std::string& problem : reading.problems) {
        Log(LogLevel::Error, "configuration refused", {{"problem", problem}});
    }
    if (!reading.setup) {
        return exit_status::kUsage;
    }
    const WatchSetup& setup = *reading.setup;
    std::vector<LogField> summary = {
        {"config", path},
        {"servers", std::to_string(setup.servers.size())},
        {"interval", std::to_string(setup.config.interval.count()) + "s"},
    };
    for (LogField& field : EndpointFields(setup.config)) {
        summary.push_back(std::move(field));
    }
    if (parser.isSet(check)) {
        Log(LogLevel::Info, "configuration valid", summary);
        return exit_status::kAnswered;
    }
    QueryOptions options;
    options.timeout = commandLine.timeout();
    if (parser.isSet(once)) {
        return PollOnce(setup, options);
    }
    std::string cardIdsPath = path + ".cards";
    if (parser.isSet(state)) {
        cardIdsPath = FileName(parser.value(state));
    } else if (const char* directory = std::getenv("STATE_DIRECTORY")) {
        // systemd's StateDirectory=; several are separated by colons.
        const std::string first =
            std::string(directory).substr(0, std::string(directory).find(':'));
        cardIdsPath = first + "/cards";
    }
    if (setup.config.destination("discord")) {
        summary.emplace_back("cards", cardIdsPath);
    }
    Log(LogLevel::Info, "watching", summary);
    // Only the watching stops in its own time; --check and --once end as
    // any program does.
    CatchStopRequests();
    return Watch(setup, options, cardIdsPath, caPath);
}
