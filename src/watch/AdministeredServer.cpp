/*
 * Runs one server's administration turn: log in, renew the ban lease, step the standing duties,
 * then carry out what the rules decided. A turn borrows its worker's register, and m_register and
 * m_log are pointed at it first, since the callbacks given to the duties in the constructor reach
 * the register through them. Rule commands go straight out on the console and are recorded, while
 * kicks and bans are queued with the duties for a later step. What people should hear comes back
 * as AdminReports. Nothing here locks, so two turns of one object must not overlap.
 */
#include "watch/AdministeredServer.h"

#include <algorithm>
#include <exception>

#include "admin/WelcomeAnnouncements.h"
#include "base/Failure.h"
#include "base/Strings.h"
#include "base/Translation.h"
#include "register/BanHow.h"
#include "register/RegisterModerationLog.h"
#include "watch/ServiceRegister.h"

namespace {

// How many rule and player pairs a dry run remembers having told.
constexpr std::size_t kMostDryRunsTold = 4096;

// The register's limit shown for a rule's ban of that length (its end is
// the rule's own).
reg::BanLimit LimitFor(std::chrono::seconds lasts) {
    // The bounds are inclusive and tried from the shortest up, so a length rounds up to the next
    // limit: 60 minutes is Hour, 90 minutes is Day, 36 hours is Week, and 10 days falls through to
    // Month.
    if (lasts <= std::chrono::hours(1)) {
        return reg::BanLimit::Hour;
    }
    if (lasts <= std::chrono::hours(24)) {
        return reg::BanLimit::Day;
    }
    if (lasts <= std::chrono::hours(24 * 7)) {
        return reg::BanLimit::Week;
    }
    return reg::BanLimit::Month;
}

bool SameMaps(const std::vector<Text>& wanted, const std::vector<Text>& read) {
    // The four-iterator form compares lengths too, so a listing with a map missing or added
    // differs, as does the same set in another order; ASCII letter case alone is forgiven.
    return std::equal(wanted.begin(), wanted.end(), read.begin(), read.end(),
                      [](const Text& a, const Text& b) { return EqualsIgnoringAsciiCase(a, b); });
}

std::string Joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        // The first word gets no separator: {"run", "a b"} gives "run a b". Words are not quoted,
        // so this form is for the record; the hook is given the separate arguments.
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

}  // namespace

// What the core says goes to the log, line by line; what needs the
// administrator comes back from the duties as a report of its own.
class AdministeredServer::Sink : public ModerationSink {
public:
    explicit Sink(const Setup& setup) : m_setup(setup) {}
    void line(const Text& text) override {
        if (m_setup.lines) {
            m_setup.lines(m_setup.server, text);
        }
    }
    void attention(const Text& /*text*/) override {
        // Told by the duties' own reports, once.
    }

private:
    const Setup& m_setup;
};

// The register of the worker that runs the turn as this server's moderation
// log: the duties keep one log for their life, the turns move from worker to
// worker.
class AdministeredServer::TurnLog : public ModerationLog {
public:
    explicit TurnLog(const reg::RegisterServer& server) : m_server(server) {}
    // Has to run at the start of a turn, before the duties touch the log: until then m_log is
    // empty, and the overrides below dereference it. emplace() discards the previous turn's log,
    // so no pointer to another worker's register is used again.
    void use(reg::PlayerRegister* playerRegister) {
        m_log.emplace(playerRegister, m_server, Text(kServiceWho));
    }

    void recordAction(const reg::Action& action) override { m_log->recordAction(action); }
    std::int64_t addBan(const reg::NewBan& ban) override { return m_log->addBan(ban); }
    void setBanState(std::int64_t banId, reg::BanState state, reg::WallTime at,
                     const Text& how) override {
        m_log->setBanState(banId, state, at, how);
    }
    std::vector<reg::BanRecord> bansDue(reg::WallTime now) override { return m_log->bansDue(now); }
    std::vector<reg::BanRecord> bans() override { return m_log->bans(); }

private:
    const reg::RegisterServer& m_server;
    std::optional<reg::RegisterModerationLog> m_log;
};

// The initialisers depend on the member order in the class: m_setup is filled first, and the rest
// read from it rather than from the moved-from parameter. m_console needs *m_channel, and m_sink
// and m_log keep references to m_setup and m_registerServer.
AdministeredServer::AdministeredServer(Setup setup, std::unique_ptr<ServerChannel> channel)
    : m_setup(std::move(setup)),
      m_registerServer(RegisterServerOf(m_setup.server)),
      m_channel(std::move(channel)),
      m_console(*m_channel, m_setup.server.host, m_setup.server.port, m_setup.password,
                m_setup.steadyNow),
      m_sink(std::make_unique<Sink>(m_setup)),
      m_log(std::make_unique<TurnLog>(m_registerServer)) {
    BansElsewhere elsewhere;
    // Both callbacks look m_register up when they are called, not now, when it is still null. They
    // may therefore run only within a turn, after it has set the pointer.
    elsewhere.active = [this] {
        std::vector<reg::BanRecord> others;
        if (m_setup.listedBans) {
            for (reg::BanRecord& ban : m_setup.listedBans(*m_register)) {
                // Host and port together identify a server, so a ban from another port of the same
                // host still counts as one from elsewhere.
                if (ban.server.host != m_registerServer.host ||
                    ban.server.port != m_registerServer.port) {
                    others.push_back(std::move(ban));
                }
            }
        }
        return others;
    };
    elsewhere.find = [this](std::int64_t banId) { return m_register->ban(banId); };
    m_duties = std::make_unique<ServerDuties>(ServerDuties::Setup{
        .console = m_console,
        .log = *m_log,
        .sink = m_sink.get(),
        .wallNow = m_setup.wallNow,
        .steadyNow = m_setup.steadyNow,
        .holdsLease = [this] { return holdLease(); },
        .settings = {.liftBans = m_setup.settings.liftBans,
                     .banEverywhere = m_setup.settings.banEverywhere},
        .elsewhere = std::move(elsewhere),
    });
}

AdministeredServer::~AdministeredServer() = default;

std::chrono::seconds AdministeredServer::LeaseTermFor(std::chrono::seconds interval) {
    // With a 30 second interval three polls make 90 seconds, raised to the 120 of
    // kShortestLeaseTerm; a very long interval is cut to kLongestBanLease.
    return std::clamp(3 * interval, kShortestLeaseTerm, reg::PlayerRegister::kLongestBanLease);
}

ServiceConsole::Login AdministeredServer::logIn() {
    return m_console.logIn();
}

void AdministeredServer::releaseLease(reg::PlayerRegister& playerRegister) {
    // Takes the register as an argument because Administration::stop() calls this once the workers
    // have ended, when m_register may point at a register gone with its worker.
    playerRegister.releaseBanLease(m_registerServer, m_setup.leaseHolder);
}

bool AdministeredServer::holdLease() {
    return m_register->holdBanLease(m_registerServer, m_setup.leaseHolder, m_setup.wallNow(),
                                    m_setup.leaseTerm);
}

// A failure in the login or the duties is logged and swallowed; the reports gathered until then
// are kept, and the rules' decisions are still carried out. If the step itself threw,
// step.addresses is empty, and a kick or ban queued now goes without an address.
std::vector<AdminReport> AdministeredServer::turn(reg::PlayerRegister& playerRegister,
                                                  const std::vector<PlayerSlot>& listed) {
    m_register = &playerRegister;
    m_log->use(&playerRegister);
    std::vector<AdminReport> reports;
    DutyStep step;
    try {
        // Without an accepted login this server's bans cannot be lifted, so the lease is not
        // renewed here and, left alone, runs out after its term.
        if (m_console.logIn() == ServiceConsole::Login::Accepted && m_setup.settings.liftBans) {
            // Renewed at every turn, so that it never runs out while the
            // service lifts this server's bans; asked again right before
            // each lift.
            holdLease();
        }
        // Runs whatever the login answered: the step is told the console's health, and its reports
        // may be about the console itself, such as a refused password.
        step = m_duties->step(listed, HealthOf(m_console));
        if (!step.addresses.empty()) {
            playerRegister.addressesSeen(m_registerServer, m_setup.wallNow(), step.addresses);
        }
        for (const DutyReport& report : step.reports) {
            reports.push_back(ReportOf(report));
        }
    } catch (const std::exception& failure) {
        // A channel's failure the duties did not take (a socket's, at the
        // login) ends the turn; the next poll's turn starts afresh.
        if (m_setup.lines) {
            m_setup.lines(m_setup.server, Text("the administration failed: ") + failure.what());
        }
    }
    // After the duties, with the addresses the lookup just placed: the
    // register's facts are as fresh as they get.
    carryOut(step.addresses, reports);
    return reports;
}

// Makes no login of its own; a decision that needs the console logs in through ruleCommand(). No
// lookup ran, so players are handed on without an address. Kicks and bans decided here wait in the
// duties until a turn() steps them.
std::vector<AdminReport> AdministeredServer::rulesTurn(reg::PlayerRegister& playerRegister) {
    m_register = &playerRegister;
    m_log->use(&playerRegister);
    std::vector<AdminReport> reports;
    carryOut({}, reports);
    return reports;
}

void AdministeredServer::carryOut(const std::vector<std::pair<Text, Text>>& addresses,
                                  std::vector<AdminReport>& reports) {
    if (m_setup.rules == nullptr) {
        return;
    }
    // Each decision has its own try, so one that fails on the channel does not cost the later ones
    // their turn. It is logged before it is tried, which leaves a line even if it then throws.
    for (const rules::Decision& decision : m_setup.rules->decide(*m_register)) {
        if (m_setup.ruleLines) {
            m_setup.ruleLines(m_setup.server, "decision", DecisionLineOf(decision, m_setup.server));
        }
        try {
            carryOut(decision, addresses, reports);
        } catch (const std::exception& failure) {
            // The console's channel failed: what this decision sent is as
            // the server took it, never sent again; the next decisions try.
            ruleOutcome(decision, std::string("the console failed: ") + failure.what());
            reports.push_back(
                {.kind = AdminReportKind::RuleTold,
                 .nick = decision.player ? decision.player->nick : Text(),
                 .why = WithArg(Tr("Watch", "Konsola zawiodła: %1"), Text(failure.what())),
                 .rule = decision.rule});
        }
    }
}

void AdministeredServer::ruleOutcome(const rules::Decision& decision, const std::string& outcome) {
    if (m_setup.ruleLines) {
        m_setup.ruleLines(m_setup.server, "outcome",
                          cp1250::ToUtf8(decision.rule) + ": " + outcome);
    }
}

// There are three results to tell apart: sent and answered gives the replies; sent without an
// answer gives nullopt but leaves a row; not sent gives nullopt with m_ruleCommandNotSent set and
// no row. The flag is never cleared here, so a caller clears it before its first command.
std::optional<std::vector<Text>> AdministeredServer::ruleCommand(const rules::Decision& decision,
                                                                 const Text& command) {
    // Logged out (a refused password, a server that stopped answering the
    // login), nothing goes out: no row says it was sent.
    if (m_console.logIn() != ServiceConsole::Login::Accepted) {
        m_ruleCommandNotSent = true;
        return std::nullopt;
    }
    std::vector<Text> replies;
    m_console.command(command, [&](const Text& content) { replies.push_back(content); });
    Text joined;
    for (const Text& reply : replies) {
        joined += reply;
    }
    // Recorded before the check for an answer, since a command without a reply may still have been
    // carried out by the server.
    m_register->recordAction(m_registerServer, {.at = m_setup.wallNow(),
                                                .kind = reg::ActionKind::Command,
                                                .command = command,
                                                .reply = joined,
                                                .who = reg::RuleWho(decision.rule),
                                                .facts = decision.why});
    if (!m_console.lastAnswered()) {
        return std::nullopt;
    }
    return replies;
}

// A dry run is settled before the switch, so no branch below can act on one. The other branches
// each log an outcome and add a report where people should hear of it; a command that went
// unanswered is logged but not told.
void AdministeredServer::carryOut(const rules::Decision& decision,
                                  const std::vector<std::pair<Text, Text>>& addresses,
                                  std::vector<AdminReport>& reports) {
    const Text nick = decision.player ? decision.player->nick : Text();
    const auto told = [&](const Text& why) {
        reports.push_back(
            {.kind = AdminReportKind::RuleTold, .nick = nick, .why = why, .rule = decision.rule});
    };
    if (decision.dryRun) {
        // Logged at every decision; told once a rule and player, or a dry
        // run of a ping rule would ring every poll.
        const Text key = decision.rule + "\n" + nick;
        if (std::find(m_dryRunsTold.begin(), m_dryRunsTold.end(), key) == m_dryRunsTold.end()) {
            // At 4096 remembered pairs the oldest makes room for the new one; should the dropped
            // pair come up again, it is told again. That is the price of a bounded memory.
            if (m_dryRunsTold.size() >= kMostDryRunsTold) {
                m_dryRunsTold.pop_front();
            }
            m_dryRunsTold.push_back(key);
            told(cp1250::FromUtf8(DecisionLineOf(decision, m_setup.server)));
        }
        ruleOutcome(decision, "dry run: nothing sent");
        return;
    }
    // Gives nothing when the decision names no player, and the kick and ban below then queue
    // nothing. The address is filled in if this turn's lookup placed that exact nick; for a nick
    // found twice the later address wins.
    const auto moderated = [&]() -> std::optional<ModeratedPlayer> {
        if (!decision.player) {
            return std::nullopt;
        }
        ModeratedPlayer player{.nick = decision.player->nick,
                               .number = decision.player->number,
                               .team = decision.player->team,
                               .address = {}};
        for (const auto& [seen, address] : addresses) {
            if (seen == player.nick) {
                player.address = address;
            }
        }
        return player;
    };
    const DutyAuthor author{.who = reg::RuleWho(decision.rule), .facts = decision.why};
    switch (decision.kind) {
        case rules::DecisionKind::Announce:
        case rules::DecisionKind::Warn: {
            // The text is set between quotes in the command built below, so a quote in it would
            // end the string early. Such a text is refused before anything is sent.
            if (!IsGreetable(decision.text)) {
                ruleOutcome(decision,
                            "not announced: the text holds a quote or a control "
                            "character");
                told(Tr("Watch", "Nie ogłoszono: tego tekstu nie da się ogłosić."));
                return;
            }
            m_ruleCommandNotSent = false;
            const bool answered =
                ruleCommand(decision, "lo announce (\"" + decision.text + "\")").has_value();
            if (m_ruleCommandNotSent) {
                notSent(decision, told);
                return;
            }
            ruleOutcome(decision, answered ? "announced" : "announced, no reply (not sent again)");
            return;
        }
        case rules::DecisionKind::Kick: {
            const std::optional<ModeratedPlayer> player = moderated();
            // kick() hands the player to the duties and returns whether they took him. This turn's
            // step is already over, so the kick leaves with a later one.
            const bool queued =
                player && m_duties->kick(*player, {.reason = decision.rule}, author);
            ruleOutcome(decision, queued ? "kick goes out at the next poll, with the number check"
                                         : "not kicked: too many kicks wait");
            if (!queued) {
                told(Tr("Watch", "Nie wyrzucono: czeka za dużo wyrzuceń."));
            }
            return;
        }
        case rules::DecisionKind::Ban: {
            const std::optional<ModeratedPlayer> player = moderated();
            // The length is given twice: as the register's limit for show and as the exact time
            // the ban lasts. A ban of 36 hours is filed under Week yet ends after 36 hours.
            const bool queued = player && m_duties->ban(*player,
                                                        {.reason = decision.rule,
                                                         .limit = LimitFor(decision.banFor)},
                                                        decision.banFor, author);
            ruleOutcome(decision, queued ? "ban goes out at the next poll, with the number check"
                                         : "not banned: too many bans wait");
            if (!queued) {
                told(Tr("Watch", "Nie zbanowano: czeka za dużo banów."));
            }
            return;
        }
        case rules::DecisionKind::Command: {
            m_ruleCommandNotSent = false;
            // Here decision.text is the whole command, not an argument inside one, so it goes out
            // as it stands. The wording of the replies is not judged.
            const std::optional<std::vector<Text>> replies = ruleCommand(decision, decision.text);
            if (m_ruleCommandNotSent) {
                notSent(decision, told);
                return;
            }
            ruleOutcome(decision, replies ? "sent" : "sent, no reply (not sent again)");
            return;
        }
        case rules::DecisionKind::Tell:
        case rules::DecisionKind::Paused:
        case rules::DecisionKind::Resumed:
            told(decision.text);
            ruleOutcome(decision, "told");
            return;
        case rules::DecisionKind::Hook: {
            const std::vector<std::string> argv = HookArguments(decision.argv);
            HookRun run;
            // With no runner or no arguments the run just carries a problem and takes the same
            // path as a hook that ran: recorded first, then judged.
            if (!m_setup.runHook || argv.empty()) {
                run.problem = "no way to run a hook";
            } else {
                run = m_setup.runHook(argv, decision.timeLimit);
            }
            Text reply = cp1250::FromUtf8(run.output);
            if (!run.problem.empty()) {
                reply += cp1250::FromUtf8((reply.empty() ? "" : "\n") + run.problem);
            }
            m_register->recordAction(m_registerServer, {.at = m_setup.wallNow(),
                                                        .kind = reg::ActionKind::Command,
                                                        .command = cp1250::FromUtf8(Joined(argv)),
                                                        .reply = reply,
                                                        .who = reg::RuleWho(decision.rule),
                                                        .facts = decision.why});
            if (run.succeeded()) {
                ruleOutcome(decision, "the hook ran");
                return;
            }
            // The exit code has a meaning only if the hook ran; otherwise the problem text
            // explains the failure. A hook that ran and exited with 3 gives "the hook ended with
            // 3".
            const std::string why =
                run.ran ? "the hook ended with " + std::to_string(run.exitCode) : run.problem;
            ruleOutcome(decision, "the hook failed: " + why);
            told(WithArg(Tr("Watch", "Hook nie zadziałał: %1"), cp1250::FromUtf8(why)));
            return;
        }
        case rules::DecisionKind::PutBack:
            putBack(decision, reports);
            return;
    }
}

void AdministeredServer::notSent(const rules::Decision& decision,
                                 const std::function<void(const Text&)>& told) {
    // Said twice, in English for the log and translated for people. The callback is the caller's
    // because carryOut() puts the player's nick in its reports, while putBack() has none to name.
    ruleOutcome(decision, "not sent: the console is not logged in");
    told(Tr("Watch", "Nie wysłano: konsola serwera nie jest zalogowana."));
}

void AdministeredServer::putBack(const rules::Decision& decision,
                                 std::vector<AdminReport>& reports) {
    // The rotation set afresh, then read back: a command lost on the way
    // shows as a rotation that differs, told rather than sent again.
    m_ruleCommandNotSent = false;
    // With no maps given the rotation is left untouched and just read back. The replies to the
    // clearing and adding are not looked at; the listing below decides.
    if (!decision.maps.empty()) {
        ruleCommand(decision, Text("sv clearmaps"));
        for (const Text& map : decision.maps) {
            ruleCommand(decision, "sv addmap " + map);
        }
    }
    // Asked for even if an earlier command went unanswered. The flag covers the whole sequence, so
    // a console found logged out at one of its commands ends here as not sent.
    const std::optional<std::vector<Text>> listing = ruleCommand(decision, Text("sv listmaps"));
    if (m_ruleCommandNotSent) {
        notSent(decision, [&](const Text& why) {
            reports.push_back(
                {.kind = AdminReportKind::RuleTold, .why = why, .rule = decision.rule});
        });
        return;
    }
    const std::vector<Text> read = listing ? MapsOfListing(*listing) : std::vector<Text>{};
    // An unanswered listing also leaves read empty, so listing itself is checked first. Wanted
    // maps a, b against a read b, a count as different; with nothing wanted, an answered listing
    // is enough.
    if (listing && (decision.maps.empty() || SameMaps(decision.maps, read))) {
        ruleOutcome(decision, "the map rotation is back");
        return;
    }
    Text shown;
    for (const Text& map : read) {
        shown += (shown.empty() ? "" : ", ") + map;
    }
    ruleOutcome(decision, listing ? "the map rotation read back differs: " + cp1250::ToUtf8(shown)
                                  : "the map rotation could not be read back");
    const Text why =
        listing ? WithArg(Tr("Watch", "Lista map odczytana po restarcie jest inna: %1"), shown)
                : Tr("Watch", "Nie udało się odczytać listy map po restarcie.");
    reports.push_back({.kind = AdminReportKind::RuleTold, .why = why, .rule = decision.rule});
}

// The fields are copied whatever the kind, and the switch then sets just the kind. A kind without
// a case would go out as NeedsAdministrator, the value it starts with.
AdminReport ReportOf(const DutyReport& report) {
    AdminReport told{.kind = AdminReportKind::NeedsAdministrator,
                     .nick = report.nick,
                     .address = report.address,
                     .banId = report.banId,
                     .fromServer = report.from.name,
                     .why = reg::HowInWords(report.why),
                     .relogins = report.relogins};
    switch (report.kind) {
        case DutyReport::Kind::BanLifted:
            told.kind = AdminReportKind::BanLifted;
            break;
        case DutyReport::Kind::BanCarried:
            told.kind = AdminReportKind::BanCarried;
            break;
        case DutyReport::Kind::CarriedBanLifted:
            told.kind = AdminReportKind::CarriedBanLifted;
            break;
        case DutyReport::Kind::NeedsAdministrator:
            told.kind = AdminReportKind::NeedsAdministrator;
            break;
        case DutyReport::Kind::PasswordRefused:
            told.kind = AdminReportKind::PasswordRefused;
            break;
        case DutyReport::Kind::ConsoleDrops:
            told.kind = AdminReportKind::ConsoleDropping;
            break;
    }
    return told;
}
