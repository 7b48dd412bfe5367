// zorbalin-watch: every server of a list watched, its events logged on
// standard error and told to Discord (with a status card per server), ntfy
// and a webhook.
#include <QCoreApplication>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/IntegerText.h"
#include "base/LocalTime.h"
#include "channel/UdpChannel.h"
#include "journal/PollJournal.h"
#include "logfmt/Log.h"
#include "process/ProgramRun.h"
#include "program/CommandLine.h"
#include "query/ExitStatus.h"
#include "register/ThisProcess.h"
#include "rules/RulesFile.h"
#include "translation/InstallTranslation.h"
#include "watch/Administration.h"
#include "watch/Backtest.h"
#include "watch/ConfigPath.h"
#include "watch/Destination.h"
#include "watch/DiscordDestination.h"
#include "watch/EventLog.h"
#include "watch/HttpSender.h"
#include "watch/MemoryArenas.h"
#include "watch/Messages.h"
#include "watch/NtfyDestination.h"
#include "watch/PollPool.h"
#include "watch/QtLog.h"
#include "watch/RulesFacts.h"
#include "watch/ServiceRegister.h"
#include "watch/StopRequest.h"
#include "watch/WatchConfig.h"
#include "watch/Watcher.h"
#include "watch/WebhookDestination.h"

namespace {

// Each line ends in its own \n, so the breaks in the help text are fixed here. Keep a reworded
// line about as long as its neighbours.
const QString kDescription = QStringLiteral(
    "Watches every server of a list, each every few seconds, and logs when one stops answering,\n"
    "answers again, or (as configured) players join, a nick of the watch list joins, it fills\n"
    "or stays empty. The configuration is an INI file (see the manual page); without --config\n"
    "it is $XDG_CONFIG_HOME/zorbalin/watch.conf (~/.config/zorbalin/watch.conf), on Windows\n"
    "%APPDATA%\\zorbalin\\watch.conf. It must be readable by its owner only: it holds secrets.\n"
    "Each server gets one status card in Discord, edited in place; alerts go to every endpoint.\n"
    "With a server's password (the passwords file, HOST:PORT:PASSWORD lines) it logs in there,\n"
    "keeps the window's player register and lifts bans whose time is up.\n"
    "With --backtest RULES it replays the poll journal through a rules file and prints what\n"
    "each rule would have done; it sends nothing and writes nothing.");

// The field's key is the kind's name. Since the configuration holds each kind at most once, no two
// of these fields share a key. The value is the URL's shown form, as everywhere a URL reaches the
// log.
std::vector<LogField> EndpointFields(const WatchConfig& config) {
    std::vector<LogField> fields;
    for (const DestinationConfig& destination : config.destinations) {
        fields.emplace_back(destination.kind, destination.url.shown());
    }
    return fields;
}

// These are the rules by which a poll becomes events: the switches and the watch list's nicks. The
// rules file's rules are something else, setup.rules, which Watch() hands to the administration.
WatchRules RulesOf(const WatchSetup& setup) {
    return {.events = setup.config.events, .watchlist = setup.watchlist};
}

// The process's log, as the sender and the destinations take it.
void LogTo(LogLevel level, const std::string& message, const std::vector<LogField>& fields) {
    Log(level, message, fields);
}

using Destinations = std::vector<std::unique_ptr<Destination>>;

// The log, then every destination the configuration turns on, in the order
// of their kinds; each kind of DestinationKinds() is one line here (one
// without its line would stop the program at its start, in kinds.at()).
Destinations DestinationsOf(const WatchSetup& setup, Transport& transport,
                            const std::string& cardIdsPath) {
    using Make = std::function<std::unique_ptr<Destination>(const DestinationConfig&)>;
    // The makers capture the parameters by reference, which is enough because the map is used and
    // dropped within this call. They must not be kept beyond it.
    const std::map<std::string, Make> kinds = {
        {"discord",
         [&](const DestinationConfig& c) {
             return std::make_unique<DiscordDestination>(
                 c, transport, DiscordDestination::Cards{setup.servers, cardIdsPath}, LogTo);
         }},
        {"ntfy",
         [&](const DestinationConfig& c) {
             return std::make_unique<NtfyDestination>(c, transport);
         }},
        {"webhook",
         [&](const DestinationConfig& c) {
             return std::make_unique<WebhookDestination>(c, transport);
         }},
    };
    Destinations destinations;
    // The log comes first in the list, so the loops that go through the destinations in order
    // write an event's log line before any endpoint is handed it. It takes no transport, so it
    // adds no endpoint to one.
    destinations.push_back(
        std::make_unique<LogDestination>([](const LogEntry& entry) { Log(entry); }));
    for (const DestinationConfig& config : setup.config.destinations) {
        destinations.push_back(kinds.at(config.kind)(config));
    }
    return destinations;
}

// What --once prints in place of sending: each request as the destination
// would send it, the endpoint as the log shows it.
class PrintedRequests : public Transport {
public:
    // The number returned is the endpoint's place in m_shown, 0 for the first, and send() looks
    // the shown URL up by it. The listener is dropped: nothing is sent, so no destination ever
    // hears of an answer here.
    std::size_t addEndpoint(RedactedUrl url, DeliveryListener* /*listener*/) override {
        m_shown.push_back(url.shown());
        return m_shown.size() - 1;
    }
    void send(std::size_t endpoint, Delivery delivery) override {
        // The line is two spaces, the method, the shown URL with the delivery's suffix directly
        // behind it, then the body. The indent sets the requests off below their server's state
        // line.
        PrintUtf8Line(QByteArray::fromStdString("  " + delivery.method + " " + m_shown[endpoint] +
                                                delivery.urlSuffix + " " + delivery.body));
    }

private:
    std::vector<std::string> m_shown;
};

// A server without a name gets the host field alone, so every line still tells which server it is
// about. The texts are held in CP1250 and turned into UTF-8 for the log.
std::vector<LogField> ServerFields(const ServerAddress& server) {
    std::vector<LogField> fields;
    if (!server.name.empty()) {
        fields.emplace_back("server", cp1250::ToUtf8(server.name));
    }
    fields.emplace_back("host", cp1250::ToUtf8(Describe(server)));
    return fields;
}

// What --check says of the passwords: which servers have one, never what.
void LogAdministered(const WatchSetup& setup) {
    // password.server is an index into setup.servers, not a name. The two lists belong together,
    // so reordering or filtering the servers after the setup was read would give passwords to the
    // wrong ones.
    for (const ServerPassword& password : setup.passwords) {
        Log(LogLevel::Info, "administered", ServerFields(setup.servers[password.server]));
    }
}

const char* PresetName(rules::Rule::Preset preset) {
    // The switch has no default, so that a compiler which warns of unhandled enumerators points
    // here when a preset is added. A rule without a preset leaves the switch by its break and is
    // told as "when".
    switch (preset) {
        case rules::Rule::Preset::Ping:
            return "ping";
        case rules::Rule::Preset::Names:
            return "names";
        case rules::Rule::Preset::Evasion:
            return "evasion";
        case rules::Rule::Preset::Restart:
            return "restart";
        case rules::Rule::Preset::None:
            break;
    }
    return "when";
}

// What --check says of the rules: each one as read, a line each.
void LogRules(const WatchSetup& setup) {
    for (const rules::Rule& rule : setup.rules.rules) {
        std::string servers;
        for (const Text& name : rule.servers.names) {
            // The comma goes before every name but the first: "A" and "B" become "A,B". For a rule
            // that holds for all servers the joined text is not used, and "all" is told instead.
            servers += (servers.empty() ? "" : ",") + cp1250::ToUtf8(name);
        }
        Log(LogLevel::Info, "rule",
            {{"name", cp1250::ToUtf8(rule.name)},
             {"preset", PresetName(rule.preset)},
             {"servers", rule.servers.all ? "all" : servers},
             {"mode", rule.mode == rules::Mode::Enforce ? "enforce" : "dry-run"}});
    }
}

// What --once says of each administered server's login, one line each.
void LogInOnce(const WatchSetup& setup, const QueryOptions& options) {
    // The servers are taken one after another, each with a channel of its own, so a silent one
    // holds up those behind it. The outcome is only logged: PollOnce() keeps the exit status of
    // the polls whatever the logins gave.
    for (const ServerPassword& password : setup.passwords) {
        const ServerAddress& server = setup.servers[password.server];
        UdpChannel channel(options.timeout);
        ServiceConsole console(channel, server.host, server.port, password.password.reveal());
        // Not const, because the failures below add their "problem" to the same fields before they
        // are logged.
        std::vector<LogField> fields = ServerFields(server);
        switch (console.logIn()) {
            case ServiceConsole::Login::Accepted:
                Log(LogLevel::Info, "login accepted", fields);
                break;
            // A login that was not tried shares the refused one's line. Neither adds a problem
            // field, unlike the two failures below, which say whether the answer was missing or
            // the server could not be reached.
            case ServiceConsole::Login::Refused:
            case ServiceConsole::Login::NotTried:
                Log(LogLevel::Error, "login refused", fields);
                break;
            case ServiceConsole::Login::Unanswered:
                fields.emplace_back("problem", "no answer");
                Log(LogLevel::Error, "login failed", fields);
                break;
            case ServiceConsole::Login::Unreachable:
                fields.emplace_back("problem", cp1250::ToUtf8(console.problem()));
                Log(LogLevel::Error, "login failed", fields);
                break;
        }
    }
}

// Every server polled once, all at once; what each would show is printed.
int PollOnce(const WatchSetup& setup, const QueryOptions& options) {
    // The number of threads follows from how many servers there are, how long one poll may wait
    // and the interval, by the same call as in Watch(), so that --once polls with the same pool as
    // the service.
    PollPool pool(PollThreadsFor(setup.servers.size(), options.timeout, setup.config.interval),
                  [options](const ServerAddress& server, LookUpHold hold) {
                      // The lambda is not mutable, so its captured options are const and shared by
                      // all the pool's threads. Each poll therefore sets its own look-up hold in a
                      // copy.
                      QueryOptions held = options;
                      held.lookUpHold = std::move(hold);
                      return QueryServer(server, held);
                  });
    // One state per server, at the server's index in the list. The same index goes into the pool
    // with each poll and comes back as poll.server, which is how an answer finds its state in
    // whatever order the polls finish.
    std::vector<WatchedServer> states(setup.servers.size());
    for (std::size_t i = 0; i < setup.servers.size(); ++i) {
        pool.submit(i, setup.servers[i]);
    }
    // The highest status of all servers becomes the program's: with statuses 0, 2 and 0 it ends
    // with 2. The order in which they answer makes no difference.
    int worst = exit_status::kAnswered;
    // The count falls once per finished poll, and the loop ends only when every submitted poll has
    // come back. The one-second limit of the wait merely brings the loop round again; it gives up
    // on no server.
    for (std::size_t left = setup.servers.size(); left > 0;) {
        pool.waitFinished(std::chrono::steady_clock::now() + std::chrono::seconds(1));
        for (PollPool::Finished& poll : pool.takeFinished()) {
            --left;
            worst = std::max(worst, ExitStatusOf(poll.result.outcome));
            // TakePoll() brings the server's state up to this poll and returns the events that
            // follow from it. The state lines printed further down read those same states, so they
            // must come after this loop.
            for (const WatchEvent& event :
                 TakePoll(states[poll.server], poll.result, RulesOf(setup), WatchClock::now())) {
                Log(EventLine(setup.servers[poll.server], states[poll.server], event));
            }
        }
    }
    // In the list's order, whichever answered first: each server's state,
    // and what its poll would send (the status card's first post, which
    // waits for the message to keep its id for the edits). No state file:
    // nothing is sent whose id it would keep.
    PrintedRequests printed;
    // Declared after `printed`, so the destinations are destroyed before the transport they were
    // made with.
    const Destinations destinations = DestinationsOf(setup, printed, {});
    for (std::size_t i = 0; i < setup.servers.size(); ++i) {
        PrintUtf8Line(QByteArray::fromStdString(StateLine(setup.servers[i], states[i])));
        // The poll has only just been made, so an answer counts as zero seconds old. A server that
        // did not answer has no lastAnswer and gets no age at all, which is not the same as an age
        // of zero.
        const std::optional<std::chrono::seconds> sinceAnswer =
            states[i].lastAnswer ? std::optional(std::chrono::seconds(0)) : std::nullopt;
        const ServerFacts facts{setup.servers[i], states[i], std::chrono::system_clock::now(),
                                sinceAnswer};
        for (const std::unique_ptr<Destination>& destination : destinations) {
            destination->polled(i, facts);
        }
    }
    // The logins come last, after every state and request has been printed, so that waiting for
    // them delays none of that output.
    LogInOnce(setup, options);
    return Finished(worst);
}

// How long ago the last answer came, for the card.
std::optional<std::chrono::seconds> SinceAnswer(const WatchedServer& state) {
    // None means that the server has not answered since the program started, so that the card need
    // not show a made-up age. Otherwise the age is cut to whole seconds: 2.9 s gives 2. lastAnswer
    // is a WatchClock time and can be subtracted only from that clock's now(), not from the wall
    // clock's.
    if (!state.lastAnswer) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(WatchClock::now() - *state.lastAnswer);
}

// What waits to be sent when a stop is asked for gets this long to go.
constexpr std::chrono::seconds kLastSendings{5};

std::string Utf8Path(const std::filesystem::path& path) {
    // u8string() is UTF-8 on every platform, whereas string() on Windows would give the narrow
    // code page. Its char8_t bytes are then read as plain char, with the size passed along, since
    // the log takes std::string.
    const std::u8string utf8 = path.u8string();
    return {reinterpret_cast<const char*>(utf8.data()), utf8.size()};
}

// The register's notice, once each time it has one: that it stopped working
// and why, or where a damaged file went.
void LogRegisterNotice(reg::PlayerRegister& playerRegister) {
    // Taking the notice also clears it, as the name of the call and the note above have it, so it
    // can be called after every poll without repeating a line.
    if (const std::optional<Text> notice = playerRegister.takeNotice()) {
        Log(LogLevel::Warn, "register",
            {{"file", Utf8Path(playerRegister.file())}, {"notice", cp1250::ToUtf8(*notice)}});
    }
}

// A rule's hook, run without a shell within its time limit, its output
// bounded (zb_process).
HookRun RunRuleHook(const std::vector<std::string>& argv, std::chrono::seconds limit) {
    const process::ProgramRun done = process::RunProgram(
        argv, {.timeLimit = std::chrono::duration_cast<std::chrono::milliseconds>(limit)});
    HookRun run;
    // The output is kept however the hook ended, so that what it printed before a time limit or a
    // signal can still be told.
    run.output = done.output;
    // The order of these tests decides which problem is told. The time limit is asked about before
    // the signal, so a hook that was stopped for its time is told as such even if the result
    // carries a signal too.
    if (!done.started) {
        run.problem = "it could not be started: " + done.startError;
    } else if (done.timedOut) {
        run.problem = "stopped at its time limit of " + std::to_string(limit.count()) + " s";
    } else if (done.signal) {
        run.problem = "ended by signal " + std::to_string(*done.signal);
    } else {
        // `ran` says only that the hook came to its own end. An exit code other than 0 still
        // counts as having run, and judging it is left to the caller. -1 stands for an exit code
        // the result does not hold.
        run.ran = true;
        run.exitCode = done.exitCode.value_or(-1);
    }
    return run;
}

// The machine's local time as the rules read it (the restart's "at", a
// time of day), the same for the live service and the back-test.
rules::CivilTime LocalCivilTime(rules::WallTime at) {
    // The time of day becomes minutes since midnight, with the seconds kept apart: 14:30:05 gives
    // 14 * 60 + 30 = 870 minutes and 5 seconds. It depends on the machine's time zone, so a
    // back-test run under another zone can place a restart's "at" differently.
    const LocalTime local = LocalTimeOf(at);
    return {.year = local.year,
            .month = local.month,
            .day = local.day,
            .minutes = local.hour * 60 + local.minute,
            .seconds = local.second};
}

// The configuration's default is the journal's own.
static_assert(kDefaultJournalDays == journal::kDefaultJournalDays);

// How often the register drops what is older than it keeps.
constexpr std::chrono::hours kRetentionEvery{1};

int Watch(const WatchSetup& setup, const QueryOptions& options, const std::string& cardIdsPath,
          const std::string& caFile, std::vector<LogField> summary) {
    // Made before the sender and so gone after it: its thread tells them
    // of their requests to the end.
    Destinations destinations;
    HttpSender::Settings settings;
    settings.caFile = caFile;
    HttpSender sender(settings, LogTo);
    // Filled only now because the destinations need the sender to be made, while the list itself
    // has to be declared before it. Joining the two lines into one declaration would reverse the
    // order in which they are destroyed.
    destinations = DestinationsOf(setup, sender, cardIdsPath);
    for (const std::unique_ptr<Destination>& destination : destinations) {
        // Each destination may add fields of its own to the "watching" line, so they have to exist
        // before that line is logged.
        for (LogField& field : destination->summary()) {
            summary.push_back(std::move(field));
        }
    }
    // systemd sets STATE_DIRECTORY for a unit with StateDirectory=; elsewhere getenv() gives null.
    // Backtest() finds the file by the same call, and both take the journal's folder from it, so a
    // back-test reads what the service wrote if the two see the same configuration and
    // environment.
    const std::filesystem::path registerFile =
        RegisterFileFor(setup.config.registerKeeping, std::getenv("STATE_DIRECTORY"));
    summary.emplace_back("register", Utf8Path(registerFile));
    Log(LogLevel::Info, "watching", summary);

    reg::PlayerRegister playerRegister(registerFile);
    playerRegister.setWho(Text(kServiceWho));
    journal::PollJournal pollJournal(journal::JournalFolderFor(registerFile),
                                     setup.config.registerKeeping.journalDays);
    // The callback hands a reply to the journal with the server's address and the time that
    // polled() below took. It refers to pollJournal, which is therefore declared first and
    // destroyed after the records.
    PollRecords records(playerRegister, setup.servers,
                        [&](std::size_t server, reg::WallTime at, const Text& reply) {
                            pollJournal.record(
                                {.host = setup.servers[server].host,
                                 .port = static_cast<std::uint16_t>(setup.servers[server].port)},
                                at, reply);
                        });
    // The settings refer to the whole setup and to this function's callbacks. The rules go in as a
    // pointer to setup.rules, so the setup has to outlive this object; it does, as main() owns it.
    Administration administration({
        .servers = setup.servers,
        .passwords = setup.passwords,
        .settings = setup.config.admin,
        .leaseHolder = reg::LeaseHolderName(Text(kServiceWho)),
        .interval = setup.config.interval,
        .registerFile = registerFile,
        .timeout = options.timeout,
        .wallNow = reg::WallClock::now,
        .lines =
            [](const ServerAddress& server, const Text& line) {
                std::vector<LogField> fields = ServerFields(server);
                fields.emplace_back("said", cp1250::ToUtf8(line));
                Log(LogLevel::Info, "administration", fields);
            },
        .rules = &setup.rules,
        .ruleLines =
            [](const ServerAddress& server, const char* what, const std::string& line) {
                std::vector<LogField> fields = ServerFields(server);
                // Here the caller chooses the field's key: `what` names the kind of line and
                // `line` is its text, already UTF-8. The administration's other lines above come
                // in CP1250 and are converted.
                fields.emplace_back(what, line);
                Log(LogLevel::Info, "rule", fields);
            },
        .runHook = RunRuleHook,
        .local = LocalCivilTime,
    });

    // The pool is declared before the watcher, which polls through it, and so is destroyed after
    // it.
    PollPool pool(PollThreadsFor(setup.servers.size(), options.timeout, setup.config.interval),
                  [options](const ServerAddress& server, LookUpHold hold) {
                      QueryOptions held = options;
                      held.lookUpHold = std::move(hold);
                      return QueryServer(server, held);
                  });
    // The watcher calls this for each event. The text is made once and handed to every
    // destination, so that the log and the endpoints tell the same event in the same words.
    const auto tell = [&](const ServerAddress& server, const WatchedServer& state,
                          const WatchEvent& event) {
        const ServerFacts facts{server, state, std::chrono::system_clock::now(),
                                SinceAnswer(state)};
        const EventText text = TextOfEvent(event, facts);
        for (const std::unique_ptr<Destination>& destination : destinations) {
            destination->tell(event, text, facts);
        }
    };
    // The watcher calls this for a poll whether or not it led to an event. The order matters: the
    // records take the poll first, then the administration gets the register those records were
    // made on, and the cards come last.
    const auto polled = [&](std::size_t server, const WatchedServer& state,
                            const QueryResult& result) {
        // One time for the register, the journal and the rules: the
        // back-test replays the journal's.
        const reg::WallTime at = reg::WallClock::now();
        records.polled(server, result, at);
        // Asked right after the records took the poll, so that a register which has just stopped
        // working is logged at that poll and not an interval later.
        LogRegisterNotice(playerRegister);
        administration.polled(server, result, at, playerRegister);
        const ServerFacts facts{setup.servers[server], state, std::chrono::system_clock::now(),
                                SinceAnswer(state)};
        for (const std::unique_ptr<Destination>& destination : destinations) {
            destination->polled(server, facts);
        }
    };
    // The clock time given here is the one its first polls are planned from. It keeps calling
    // `tell` and `polled`, which refer to nearly everything declared above, so it is declared
    // after all of that and destroyed before it.
    Watcher watcher(setup.servers, setup.config.interval, RulesOf(setup), pool, tell,
                    WatchClock::now(), polled);
    // What the administered servers' turns did, each report one message to
    // every destination.
    const auto report = [&] {
        // takeFinished() hands over the turns that ended since the last call. One turn may hold
        // several reports, each told on its own: two reports and three destinations make six
        // calls, but only two texts.
        for (const AdminPool::Finished& turn : administration.takeFinished()) {
            const WatchedServer& state = watcher.state(turn.server);
            const ServerFacts facts{setup.servers[turn.server], state,
                                    std::chrono::system_clock::now(), SinceAnswer(state)};
            for (const AdminReport& told : turn.reports) {
                const EventText text = TextOfReport(told, facts);
                for (const std::unique_ptr<Destination>& destination : destinations) {
                    destination->report(told, text, facts);
                }
            }
        }
    };
    // Starting at now makes the first pass of the loop apply the retention at once, so a service
    // that is restarted often still drops old entries. A service started at 12:00 does it then and
    // next on the first pass after 13:00.
    WatchClock::time_point retention = WatchClock::now();
    while (!StopRequested()) {
        // The administration's turns end on their own time, apart from the polls, so each pass
        // collects what has finished. Since a pass waits at most half a second, a report is told
        // soon after its turn.
        report();
        if (WatchClock::now() >= retention) {
            playerRegister.applyRetention(reg::WallClock::now());
            retention = WatchClock::now() + kRetentionEvery;
        }
        // step() does what is due and returns when the next thing will be. That time only shortens
        // the wait at the end of the pass: with 200 ms to go it waits 200 ms, with 8 s to go it
        // waits 500 ms and comes round again.
        const WatchClock::time_point next = watcher.step(WatchClock::now());
        // Asked for on every pass, unlike the register's retention, which this loop limits to once
        // an hour.
        pollJournal.prune(reg::WallClock::now());
        if (const std::optional<Text> notice = pollJournal.takeNotice()) {
            Log(LogLevel::Warn, "journal", {{"notice", cp1250::ToUtf8(*notice)}});
        }
        // A stop asked for is seen within half a second, whatever the
        // interval.
        watcher.wait(std::min(next, WatchClock::now() + std::chrono::milliseconds(500)));
    }
    // Tells what had finished before the stop, so that these messages are with the destinations
    // before the administration is wound up.
    report();
    // The stop is given the register, so it has to come before the sessions are ended below.
    // Ending them first would let a turn still under way write to a register that is already
    // closed off.
    administration.stop(playerRegister);
    // What the turns under way at the stop did.
    report();
    // Players the register still counts as present get their sessions ended at the stop, because
    // nothing is watched from here on and their real leaving would not be seen.
    playerRegister.endSessions(reg::WallClock::now());
    Log(LogLevel::Info, "stopping", {{"waiting", std::to_string(sender.pending())}});
    // The deadline is set once, before the loop, so the requests share the five seconds between
    // them. With nothing pending the loop does not run and the stop is immediate.
    const WatchClock::time_point end = WatchClock::now() + kLastSendings;
    while (sender.pending() > 0 && WatchClock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The sender's thread may still answer one between the two reads: the
    // alerts never count more than all.
    const std::size_t unsent = sender.pending();
    // The smaller of the two counts is taken because both are unsigned: if 3 alerts were read
    // against 2 unsent requests, 2 - 3 would wrap to a huge number of cards. With the limit it
    // tells 2 alerts and 0 cards.
    if (unsent > 0) {
        const std::size_t alerts = std::min(sender.pendingAlerts(), unsent);
        Log(LogLevel::Warn, "stopped with requests not sent, dropped",
            {{"alerts", std::to_string(alerts)}, {"cards", std::to_string(unsent - alerts)}});
    }
    // Dropped requests are a warning in the log and do not change the exit status: a stop that was
    // asked for is a normal end.
    return exit_status::kAnswered;
}

// --backtest: the rules file replayed over the journal of the chosen
// servers' last `days` days, up to now; the decision lines and the summary
// on standard output, what was read of each server in the log.
int Backtest(const WatchSetup& setup, const std::string& rulesPath, std::optional<int> days,
             const std::optional<Text>& serverName) {
    // Only the rules named with --backtest are replayed. Those of the configuration's own rules
    // file, in setup.rules, play no part here, so a new file can be tried while the service runs
    // with the old one.
    rules::RuleSet ruleSet;
    if (const std::optional<std::string> problem = ReadRulesOf(rulesPath, setup.servers, ruleSet)) {
        Log(LogLevel::Error, "rules refused", {{"problem", *problem}});
        return exit_status::kUsage;
    }
    // These are indices into setup.servers, not a shorter list of servers. Without a name given,
    // an empty result would mean that there is nothing to replay, and the log line then shows an
    // empty name.
    const std::vector<std::size_t> chosen = BacktestServers(setup.servers, serverName);
    if (chosen.empty()) {
        Log(LogLevel::Error, "no such listed server",
            {{"server", cp1250::ToUtf8(serverName.value_or(Text()))}});
        return exit_status::kUsage;
    }
    const std::filesystem::path registerFile =
        RegisterFileFor(setup.config.registerKeeping, std::getenv("STATE_DIRECTORY"));
    RegisterSnapshot snapshot(registerFile);
    if (const std::optional<std::string>& problem = snapshot.problem()) {
        Log(LogLevel::Error, "register unreadable",
            {{"file", Utf8Path(registerFile)}, {"problem", *problem}});
        return exit_status::kUsage;
    }
    // Holds every listed server, not just the chosen ones, because each server's facts are given
    // the whole list along with its own entry.
    std::vector<reg::RegisterServer> listed;
    for (const ServerAddress& server : setup.servers) {
        listed.push_back(RegisterServerOf(server));
    }
    // Made for every listed server, so that facts[i] belongs to setup.servers[i] and the callback
    // below can use a server's index directly. Building them for the chosen ones alone would shift
    // the indices.
    std::vector<std::unique_ptr<RegisterFacts>> facts;
    for (const ServerAddress& server : setup.servers) {
        facts.push_back(std::make_unique<RegisterFacts>(snapshot.playerRegister(),
                                                        RegisterServerOf(server), listed));
    }
    // --days comes first, then the configured journal_days. 7 days up to now means from now - 168
    // h. These are spans of 24 hours, not calendar days, so a change of the clocks does not alter
    // their length.
    const int replayed = days.value_or(setup.config.registerKeeping.journalDays);
    const rules::WallTime now = rules::WallClock::now();
    const std::filesystem::path journalFolder = journal::JournalFolderFor(registerFile);
    Log(LogLevel::Info, "backtest",
        {{"rules", rulesPath},
         {"servers", std::to_string(chosen.size())},
         {"days", std::to_string(replayed)},
         {"journal", Utf8Path(journalFolder)}});
    // Only the configuration can give 0 here, as main() refuses --days below 1. The window is then
    // empty, from now until now; the replay still runs, and the warning explains why it shows
    // nothing.
    if (replayed == 0) {
        Log(LogLevel::Warn, "no journal kept", {{"journal_days", "0"}});
    }
    const std::vector<BacktestedServer> done = RunBacktest(
        {.servers = setup.servers,
         .chosen = chosen,
         .rules = ruleSet,
         .journalFolder = journalFolder,
         .from = now - std::chrono::hours(24) * replayed,
         .until = now,
         .facts = [&](std::size_t server) -> const rules::RegisterFacts& { return *facts[server]; },
         .local = LocalCivilTime},
        [](const std::string& line) { PrintUtf8Line(QByteArray::fromStdString(line)); });
    // The decision lines went to standard output while the replay ran; these counts go to the log,
    // so the output can be piped on without them.
    for (const BacktestedServer& server : done) {
        std::vector<LogField> fields = ServerFields(setup.servers[server.server]);
        // A server that no rule applies to gets a line of its own and no counts, so that it is not
        // taken for one whose rules decided nothing.
        if (!server.ruled) {
            Log(LogLevel::Info, "no rule for the server", fields);
            continue;
        }
        // The total is the sum of both kinds: 95 answered and 5 unanswered give polls=100 and
        // unanswered=5.
        fields.emplace_back("polls",
                            std::to_string(server.count.answered + server.count.unanswered));
        fields.emplace_back("unanswered", std::to_string(server.count.unanswered));
        fields.emplace_back("decisions", std::to_string(server.decisions));
        // Damage is told only when parts of the journal were skipped, so the field being there at
        // all means that the replay had gaps.
        if (server.count.damage.skippedParts > 0) {
            fields.emplace_back("damaged", std::to_string(server.count.damage.skippedParts));
        }
        Log(LogLevel::Info, "replayed", fields);
    }
    return Finished(exit_status::kAnswered);
}

// The sender under --test: every endpoint's first answer, whatever the
// destination would do with it.
class TestAnswers : public Transport {
public:
    struct Answer {
        std::string status;
        bool taken = false;
    };

    explicit TestAnswers(HttpSender& sender) : m_sender(sender) {}

    // The destination's own listener is set aside and one of this class is registered in its
    // place, so the answer reaches wait() and the destination does not act on it.
    std::size_t addEndpoint(RedactedUrl url, DeliveryListener* /*listener*/) override {
        const std::lock_guard lock(m_mutex);
        // m_answers.size() is read before the new slot is added, so it is that slot's index: 0 for
        // the first endpoint, 1 for the second. The slot has to be there before the sender knows
        // the listener, which writes into it.
        m_listeners.push_back(std::make_unique<Listener>(*this, m_answers.size()));
        m_answers.emplace_back();
        // The number returned is the sender's, and send() passes it back unchanged. The listener's
        // index into m_answers is kept apart from it, so the two need not agree.
        return m_sender.addEndpoint(std::move(url), m_listeners.back().get());
    }
    void send(std::size_t endpoint, Delivery delivery) override {
        m_sender.send(endpoint, std::move(delivery));
    }

    // Each endpoint's first answer, once all came or `deadline` did.
    std::vector<std::optional<Answer>> wait(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(m_mutex);
        // The condition is checked under the lock, so an answer that came before the wait is not
        // missed and a spurious wake-up does no harm. With no endpoints, all_of() over an empty
        // list is true and it returns at once.
        m_answered.wait_until(lock, deadline, [this] {
            return std::all_of(m_answers.begin(), m_answers.end(),
                               [](const std::optional<Answer>& answer) { return answer; });
        });
        // A copy made while the lock is still held, so the caller can read it even if a late
        // answer arrives afterwards. An endpoint that did not answer in time is an empty optional.
        return m_answers;
    }

private:
    class Listener : public DeliveryListener {
    public:
        Listener(TestAnswers& answers, std::size_t endpoint)
            : m_answers(answers), m_endpoint(endpoint) {}
        void answered(const Delivery& /*delivery*/, const std::string& status,
                      bool taken) override {
            // Called on the sender's thread while the main thread may be in wait(), hence the lock
            // on the outer object's mutex.
            const std::lock_guard lock(m_answers.m_mutex);
            std::optional<Answer>& answer = m_answers.m_answers[m_endpoint];
            // Only the first answer is kept. If an endpoint is answered again, say after a second
            // try, the result stays what the first one was.
            if (!answer) {
                answer = Answer{status, taken};
                m_answers.m_answered.notify_all();
            }
        }

    private:
        TestAnswers& m_answers;
        std::size_t m_endpoint;
    };

    HttpSender& m_sender;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::vector<std::unique_ptr<Listener>> m_listeners;
    std::vector<std::optional<Answer>> m_answers;
};

// One test message to every endpoint, and what each answered, one log line
// each.
int TestEndpoints(const WatchSetup& setup, const std::string& caFile) {
    HttpSender::Settings settings;
    settings.caFile = caFile;
    // The answers' listeners are made before the sender, and so gone after
    // its thread; they need the sender to be made.
    std::optional<TestAnswers> answers;
    // The sender's own log lines are swallowed, as they would tell the same answers a second time.
    HttpSender sender(settings, [](LogLevel, const std::string&, const std::vector<LogField>&) {
        // Each endpoint's answer is told below, once.
    });
    answers.emplace(sender);
    const Destinations destinations = DestinationsOf(setup, *answers, {});
    const EventText text = TestText();
    for (const std::unique_ptr<Destination>& destination : destinations) {
        destination->test(text, std::chrono::system_clock::now());
    }
    // The wait is two seconds longer than one request may take, so that a request which runs into
    // its own time limit can still be told with its status: a limit of 10 s would give 12 s here.
    const std::vector<std::optional<TestAnswers::Answer>> got = answers->wait(
        std::chrono::steady_clock::now() + settings.requestTimeout + std::chrono::seconds(2));
    // Stays true when the configuration turns on no destination, so that --test then ends with 0.
    bool allTaken = true;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Answer i is matched with destination i of the configuration. This holds as long as each
        // configured destination adds exactly one endpoint and they are made in the
        // configuration's order, as DestinationsOf() does; a kind with two endpoints would shift
        // all that follow.
        const DestinationConfig& destination = setup.config.destinations[i];
        const bool taken = got[i] && got[i]->taken;
        allTaken = allTaken && taken;
        Log(taken ? LogLevel::Info : LogLevel::Error,
            taken ? "test message taken" : "test message not taken",
            {{destination.kind, destination.url.shown()},
             {"status", got[i] ? got[i]->status : "no answer in time"}});
    }
    return allTaken ? exit_status::kAnswered : exit_status::kNetworkFailure;
}

// Where the status cards' ids are kept: --state, else the service's state
// folder, else beside the configuration.
std::string CardIdsPathFor(const QCommandLineParser& parser, const QCommandLineOption& state,
                           const std::string& configPath) {
    if (parser.isSet(state)) {
        return FileName(parser.value(state));
    }
    if (const char* directory = std::getenv("STATE_DIRECTORY")) {
        // systemd's StateDirectory=; several are separated by colons.
        const std::string folders = directory;
        // With "/var/lib/a:/var/lib/b" the first folder is taken and the result is
        // "/var/lib/a/cards". Without a colon find() gives npos, and substr() then takes the whole
        // text.
        return folders.substr(0, folders.find(':')) + "/cards";
    }
    // Appended to the full name, so "/etc/zorbalin/watch.conf" gives
    // "/etc/zorbalin/watch.conf.cards". Two configurations in one folder thus keep their cards
    // apart.
    return configPath + ".cards";
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before anything else, Qt included, so that it is in force before this program starts a
    // thread.
    ShareFewMemoryArenas();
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
    const QCommandLineOption test(
        QStringLiteral("test"),
        QStringLiteral("Send one test message to every endpoint, log what each answered, and "
                       "exit (0: every one took it)."));
    const QCommandLineOption backtest(
        QStringLiteral("backtest"),
        QStringLiteral("Replay the poll journal through the rules of FILE (a rules file), print "
                       "one line per decision and a summary per rule, send nothing, and exit."),
        QStringLiteral("FILE"));
    const QCommandLineOption days(
        QStringLiteral("days"),
        QStringLiteral("With --backtest: the last N days, 1 to 366 (default: journal_days)."),
        QStringLiteral("N"));
    const QCommandLineOption server(
        QStringLiteral("server"),
        QStringLiteral("With --backtest: only the listed server of this name, or HOST:PORT."),
        QStringLiteral("NAME"));
    parser.addOptions({config, check, once, test, backtest, days, server, caFile, state});
    commandLine.addTimeoutOption(
        QStringLiteral("How long each poll waits for the answer, and for the look-up of a host "
                       "name, 1 to 60000 ms (default 700)."));
    commandLine.addLogOptions();
    // A value here is the exit status of a command line that is already dealt with, so the program
    // ends with it and reads no configuration.
    if (const auto done = commandLine.parse(QCoreApplication::arguments())) {
        return *done;
    }
    // Set up before anything below can log. Problems of the configuration go through the log, so
    // they already follow the log options.
    SetLogging(commandLine.logSettings());
    LogQtMessages();
    if (!parser.positionalArguments().isEmpty()) {
        return CommandLine::usageError("it takes no arguments, only options");
    }
    // Refused rather than ignored, so that nobody takes a --days or --server without --backtest to
    // have had an effect.
    if ((parser.isSet(days) || parser.isSet(server)) && !parser.isSet(backtest)) {
        return CommandLine::usageError("--days and --server go with --backtest");
    }
    if (parser.isSet(backtest) &&
        (parser.isSet(check) || parser.isSet(once) || parser.isSet(test))) {
        return CommandLine::usageError("--backtest goes with none of --check, --once and --test");
    }
    std::optional<int> backtestDays;
    if (parser.isSet(days)) {
        std::int32_t value = 0;
        // The range is looked at only after the text was read as a whole number. "1" and "366"
        // pass; "0", "367" and "7d" are refused. The limit is the one the journal's own keeping
        // has, so no more can be asked for than may be there.
        if (!TryTextToInt(FromUnicode(parser.value(days)), value) || value < 1 ||
            value > kLongestJournalDays) {
            return CommandLine::usageError("--days takes a whole number of days, 1 to 366");
        }
        backtestDays = value;
    }
    std::string path;
    // A named file is taken as it is, with no falling back to the default place if it cannot be
    // read. The default is looked for only without --config.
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
        // Added to the configuration's problems instead of ending here, so that one run tells them
        // all. The setup has to be dropped with it, or a valid configuration would carry on past
        // the check below.
        reading.problems.push_back("--ca-file " + *problem);
        reading.setup.reset();
    }
    for (const std::string& problem : reading.problems) {
        Log(LogLevel::Error, "configuration refused", {{"problem", problem}});
    }
    if (!reading.setup) {
        return exit_status::kUsage;
    }
    // Refers into `reading`, which lives until main() returns, and with it all the references that
    // Watch() and the others hold.
    const WatchSetup& setup = *reading.setup;
    std::vector<LogField> summary = {
        {"config", path},
        {"servers", std::to_string(setup.servers.size())},
        {"interval", std::to_string(setup.config.interval.count()) + "s"},
    };
    for (LogField& field : EndpointFields(setup.config)) {
        summary.push_back(std::move(field));
    }
    // The count of passwords, which is that of the servers administered. The passwords themselves
    // are not put into the summary.
    summary.emplace_back("administered", std::to_string(setup.passwords.size()));
    summary.emplace_back("rules", std::to_string(setup.rules.rules.size()));
    // The modes are tried in the order --check, --backtest, --once, --test, and the first one
    // given ends the program. With --check and --once together, only the check is made.
    if (parser.isSet(check)) {
        Log(LogLevel::Info, "configuration valid", summary);
        LogAdministered(setup);
        LogRules(setup);
        return exit_status::kAnswered;
    }
    // Taken before the query options are made, because a back-test asks no server anything.
    if (parser.isSet(backtest)) {
        return Backtest(
            setup, FileName(parser.value(backtest)), backtestDays,
            parser.isSet(server) ? std::optional(FromUnicode(parser.value(server))) : std::nullopt);
    }
    QueryOptions options;
    options.timeout = commandLine.timeout();
    if (parser.isSet(once)) {
        return PollOnce(setup, options);
    }
    if (parser.isSet(test)) {
        return TestEndpoints(setup, caPath);
    }
    // Only the watching stops in its own time; --check and --once end as
    // any program does.
    CatchStopRequests();
    return Watch(setup, options, CardIdsPathFor(parser, state, path), caPath, std::move(summary));
}
