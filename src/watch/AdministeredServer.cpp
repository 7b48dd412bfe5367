#include "watch/AdministeredServer.h"

#include <algorithm>
#include <exception>
#include <map>

#include "register/RegisterModerationLog.h"
#include "watch/ServiceRegister.h"

// What the core says goes to the log, line by line; what needs the
// administrator becomes a report.
class AdministeredServer::Sink : public ModerationSink {
public:
    Sink(const Setup& setup, std::vector<Text>& attention)
        : m_setup(setup), m_attention(attention) {}
    void line(const Text& text) override {
        if (m_setup.lines) {
            m_setup.lines(m_setup.server, text);
        }
    }
    void attention(const Text& text) override { m_attention.push_back(text); }

private:
    const Setup& m_setup;
    std::vector<Text>& m_attention;
};

// The register as this server's moderation log, seeing which bans the core
// lifts as expired, to tell each.
class AdministeredServer::TappedLog : public ModerationLog {
public:
    TappedLog(reg::PlayerRegister& playerRegister, const reg::RegisterServer& server)
        : m_log(&playerRegister, server, Text(kServiceWho)) {}

    void recordAction(const reg::Action& action) override { m_log.recordAction(action); }
    std::int64_t addBan(const reg::NewBan& ban) override { return m_log.addBan(ban); }
    void setBanState(std::int64_t banId, reg::BanState state, reg::WallTime at,
                     const Text& how) override {
        m_log.setBanState(banId, state, at, how);
        if (state == reg::BanState::Lifted && how == reg::kLiftedExpired) {
            const auto known = m_due.find(banId);
            lifted.push_back({.kind = AdminReportKind::BanLifted,
                              .nick = known == m_due.end() ? Text() : known->second.nick,
                              .address = known == m_due.end() ? Text() : known->second.address,
                              .banId = banId});
        }
    }
    std::vector<reg::BanRecord> bansDue(reg::WallTime now) override {
        std::vector<reg::BanRecord> due = m_log.bansDue(now);
        for (const reg::BanRecord& ban : due) {
            m_due[ban.id] = ban;
        }
        return due;
    }
    std::vector<reg::BanRecord> bans() override { return m_log.bans(); }

    std::vector<AdminReport> lifted;

private:
    reg::RegisterModerationLog m_log;
    std::map<std::int64_t, reg::BanRecord> m_due;
};

AdministeredServer::AdministeredServer(Setup setup, std::unique_ptr<ServerChannel> channel)
    : m_setup(std::move(setup)),
      m_registerServer(RegisterServerOf(m_setup.server)),
      m_channel(std::move(channel)),
      m_console(*m_channel, m_setup.server.host, m_setup.server.port, m_setup.password,
                m_setup.steadyNow),
      m_lifts(m_setup.steadyNow) {}

AdministeredServer::~AdministeredServer() = default;

ServiceConsole::Login AdministeredServer::logIn() {
    return m_console.logIn();
}

void AdministeredServer::releaseLease(reg::PlayerRegister& playerRegister) {
    playerRegister.releaseBanLease(m_registerServer, m_setup.leaseHolder);
}

void AdministeredServer::tellOnce(AdminReport report, std::vector<AdminReport>& reports) {
    const Text key = Text(ReportName(report.kind)) + "\n" + report.why;
    if (std::find(m_told.begin(), m_told.end(), key) != m_told.end()) {
        return;
    }
    m_told.push_back(key);
    if (m_told.size() > kMostRemembered) {
        m_told.pop_front();
    }
    reports.push_back(std::move(report));
}

void AdministeredServer::noteLogin(ServiceConsole::Login login, std::vector<AdminReport>& reports) {
    if (login == ServiceConsole::Login::Refused && !m_refusedTold) {
        m_refusedTold = true;
        reports.push_back({.kind = AdminReportKind::PasswordRefused});
    } else if (login == ServiceConsole::Login::Accepted) {
        m_refusedTold = false;
    }
    const int relogins = m_console.recentRelogins();
    if (relogins >= kDropsTold && !m_dropsTold) {
        m_dropsTold = true;
        reports.push_back({.kind = AdminReportKind::ConsoleDropping, .relogins = relogins});
    } else if (relogins <= kDropsTold / 2) {
        m_dropsTold = false;
    }
}

std::vector<AdminReport> AdministeredServer::turn(reg::PlayerRegister& playerRegister,
                                                  const std::vector<PlayerSlot>& /*listed*/) {
    std::vector<AdminReport> reports;
    try {
        const ServiceConsole::Login login = m_console.logIn();
        noteLogin(login, reports);
        if (login != ServiceConsole::Login::Accepted) {
            m_wasLoggedIn = false;
            return reports;
        }
        if (!m_wasLoggedIn) {
            // A ban that waited for the administrator is looked at once
            // more after each login, as the window does.
            m_lifts.retryMarked();
            m_wasLoggedIn = true;
        }
        std::vector<Text> attention;
        Sink sink(m_setup, attention);
        TappedLog log(playerRegister, m_registerServer);
        // The lease is renewed at every turn, so that it never runs out
        // while the service lifts this server's bans, and asked for again
        // right before each lift.
        const auto holdLease = [&] {
            return playerRegister.holdBanLease(m_registerServer, m_setup.leaseHolder,
                                               m_setup.wallNow(), kLeaseTerm);
        };
        const Moderator moderator{.console = m_console,
                                  .sink = sink,
                                  .log = &log,
                                  .now = m_setup.wallNow,
                                  .holdsLease = holdLease};
        if (m_setup.settings.liftBans && holdLease()) {
            // One ban a turn: the turns come a poll apart, which paces the
            // commands as the window's ban ticks do.
            m_lifts.liftNext(moderator);
        }
        for (AdminReport& lifted : log.lifted) {
            reports.push_back(std::move(lifted));
        }
        for (const Text& why : attention) {
            tellOnce({.kind = AdminReportKind::NeedsAdministrator, .why = why}, reports);
        }
    } catch (const std::exception& failure) {
        // A channel's failure (a Failure, a SocketFailure) ends the turn;
        // the next poll's turn starts afresh.
        if (m_setup.lines) {
            m_setup.lines(m_setup.server, Text("the administration failed: ") + failure.what());
        }
    }
    return reports;
}
