#include "watch/AdministeredServer.h"

#include <algorithm>
#include <exception>

#include "register/BanHow.h"
#include "register/RegisterModerationLog.h"
#include "watch/ServiceRegister.h"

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

AdministeredServer::AdministeredServer(Setup setup, std::unique_ptr<ServerChannel> channel)
    : m_setup(std::move(setup)),
      m_registerServer(RegisterServerOf(m_setup.server)),
      m_channel(std::move(channel)),
      m_console(*m_channel, m_setup.server.host, m_setup.server.port, m_setup.password,
                m_setup.steadyNow),
      m_sink(std::make_unique<Sink>(m_setup)),
      m_log(std::make_unique<TurnLog>(m_registerServer)) {
    BansElsewhere elsewhere;
    elsewhere.active = [this] {
        std::vector<reg::BanRecord> others;
        if (m_setup.listedBans) {
            for (reg::BanRecord& ban : m_setup.listedBans(*m_register)) {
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
    return std::clamp(3 * interval, kShortestLeaseTerm, reg::PlayerRegister::kLongestBanLease);
}

ServiceConsole::Login AdministeredServer::logIn() {
    return m_console.logIn();
}

void AdministeredServer::releaseLease(reg::PlayerRegister& playerRegister) {
    playerRegister.releaseBanLease(m_registerServer, m_setup.leaseHolder);
}

bool AdministeredServer::holdLease() {
    return m_register->holdBanLease(m_registerServer, m_setup.leaseHolder, m_setup.wallNow(),
                                    m_setup.leaseTerm);
}

std::vector<AdminReport> AdministeredServer::turn(reg::PlayerRegister& playerRegister,
                                                  const std::vector<PlayerSlot>& listed) {
    m_register = &playerRegister;
    m_log->use(&playerRegister);
    std::vector<AdminReport> reports;
    try {
        if (m_console.logIn() == ServiceConsole::Login::Accepted && m_setup.settings.liftBans) {
            // Renewed at every turn, so that it never runs out while the
            // service lifts this server's bans; asked again right before
            // each lift.
            holdLease();
        }
        const DutyStep step = m_duties->step(listed, HealthOf(m_console));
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
    return reports;
}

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
