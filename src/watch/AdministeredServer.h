#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "admin/Moderation.h"
#include "admin/ServerDuties.h"
#include "admin/ServiceConsole.h"
#include "base/Text.h"
#include "channel/ServerChannel.h"
#include "query/ServerAddress.h"
#include "register/PlayerRegister.h"
#include "status/PlayerTable.h"
#include "watch/AdminReport.h"
#include "watch/ServerRules.h"
#include "watch/WatchConfig.h"

// One server zorbalin-watch has the password for: its own channel and
// console, logged in and kept logged in, and the administrator's standing
// duties (ServerDuties: the address lookup, bans again and everywhere, the
// lifting of expired bans, the confirmations) done with the window's
// administration core after each of its answered polls, on an admin worker
// (AdminPool), one turn at a time.
//
// The lifting of bans whose time is up is done while the service holds the
// server's ban lease in the register, so that one program lifts them, the
// window or the service; the lease is taken or renewed at each turn.
class AdministeredServer {
public:
    using WallClock = std::function<reg::WallTime()>;
    using SteadyClock = ServiceConsole::Clock;
    // Where the core's lines go (what it did and why not), for the log.
    using Lines = std::function<void(const ServerAddress& server, const Text& line)>;
    // The Active bans of every listed server, as the register holds them,
    // read with the worker's register: ban everywhere's view.
    using ListedBans = std::function<std::vector<reg::BanRecord>(reg::PlayerRegister&)>;

    // A lease taken at a turn lasts three polls' worth, so that one late or
    // skipped turn does not lose it, and at least two minutes: a service
    // that stops without a word hands the lifting on within minutes.
    static constexpr std::chrono::seconds kShortestLeaseTerm{120};
    static std::chrono::seconds LeaseTermFor(std::chrono::seconds interval);

    struct Setup {
        ServerAddress server;
        Text password;
        AdminSettings settings;
        // Who holds the lease: "zorbalin-watch PID@HOST", and for how long
        // a turn takes or renews it (LeaseTermFor the polls' interval).
        Text leaseHolder;
        std::chrono::seconds leaseTerm = kShortestLeaseTerm;
        WallClock wallNow = reg::WallClock::now;
        SteadyClock steadyNow = std::chrono::steady_clock::now;
        Lines lines{};
        ListedBans listedBans{};
        // The server's rules (null: none), whose decisions each turn carries
        // out after the duties; their lines, and how a hook runs.
        ServerRules* rules = nullptr;
        RuleLines ruleLines{};
        RunHook runHook{};
    };

    // The channel is the server's own; the tests give a scripted one.
    AdministeredServer(Setup setup, std::unique_ptr<ServerChannel> channel);
    ~AdministeredServer();
    AdministeredServer(const AdministeredServer&) = delete;
    AdministeredServer& operator=(const AdministeredServer&) = delete;

    // One turn after an answered poll that listed `listed`, with the
    // worker's register: the login, then the duties; what is to be told.
    // Never throws: a channel's failure ends the turn, and what it left
    // undone waits for the next.
    std::vector<AdminReport> turn(reg::PlayerRegister& playerRegister,
                                  const std::vector<PlayerSlot>& listed);
    // A turn after a poll that went unanswered: only the rules' decisions
    // (their "server down", a restart's wait for it to come back).
    std::vector<AdminReport> rulesTurn(reg::PlayerRegister& playerRegister);

    // Logs in unless logged in (--once).
    ServiceConsole::Login logIn();
    // Gives the lease on lifting the server's bans back, when the service
    // holds it: it stops, and the window may lift them at once.
    void releaseLease(reg::PlayerRegister& playerRegister);
    const ServiceConsole& console() const { return m_console; }

private:
    class Sink;
    class TurnLog;

    bool holdLease();
    // The rules' decisions since the last turn, carried out: `addresses`
    // are the nicks the lookup placed at this turn, for a kick's or ban's
    // record.
    void carryOut(const std::vector<std::pair<Text, Text>>& addresses,
                  std::vector<AdminReport>& reports);
    void carryOut(const rules::Decision& decision,
                  const std::vector<std::pair<Text, Text>>& addresses,
                  std::vector<AdminReport>& reports);
    // Sends a command of a rule's and records it with its reply; the reply,
    // none when unanswered.
    std::optional<std::vector<Text>> ruleCommand(const rules::Decision& decision,
                                                 const Text& command);
    void ruleOutcome(const rules::Decision& decision, const std::string& outcome);
    // A rule's command that did not go out, the console logged out: said in
    // the log and told.
    void notSent(const rules::Decision& decision, const std::function<void(const Text&)>& told);
    void putBack(const rules::Decision& decision, std::vector<AdminReport>& reports);

    Setup m_setup;
    reg::RegisterServer m_registerServer;
    std::unique_ptr<ServerChannel> m_channel;
    ServiceConsole m_console;
    // The register of the worker running the turn under way.
    reg::PlayerRegister* m_register = nullptr;
    std::unique_ptr<Sink> m_sink;
    std::unique_ptr<TurnLog> m_log;
    std::unique_ptr<ServerDuties> m_duties;
    // Set by ruleCommand when the console was logged out and nothing went.
    bool m_ruleCommandNotSent = false;
    // The rules and players a dry run told of already, "RULE\nNICK": told
    // once each, logged every time.
    std::deque<Text> m_dryRunsTold;
};

// A duty's report as the destinations tell it.
AdminReport ReportOf(const DutyReport& report);
