/*
 * Sends each poll's result to where its server is administered. The constructor gives a server
 * with a password an AdministeredServer and one that has rules a ServerRules, and makes the pool
 * whose workers run the turns. polled() queues the result for the rules, then submits a full turn
 * after an answered poll or a rules-only turn after an unanswered one; without a password it logs
 * the decisions on the caller's thread. Reports come back through takeFinished(). The active bans
 * are one locked cache shared by the workers. stop() ends the pool before the leases are given
 * back.
 */
#include "watch/Administration.h"

#include <mutex>

#include "channel/UdpChannel.h"
#include "watch/ServiceRegister.h"

// The Active bans of every listed server, shared by the turns of all of
// them (on any worker) and read again once they are kListedBansKept old.
class Administration::ListedBans {
public:
    explicit ListedBans(const std::vector<ServerAddress>& servers) {
        for (const ServerAddress& server : servers) {
            m_servers.push_back(RegisterServerOf(server));
        }
    }

    // The lock is held through the reading, so workers arriving together wait and share one
    // reading. The caller gets a copy of its own and may move bans out of it.
    std::vector<reg::BanRecord> read(reg::PlayerRegister& playerRegister) {
        const std::lock_guard lock(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        if (!m_readAt || now - *m_readAt >= kListedBansKept) {
            m_bans.clear();
            for (const reg::RegisterServer& server : m_servers) {
                for (reg::BanRecord& ban : playerRegister.bans(server)) {
                    if (ban.state == reg::BanState::Active) {
                        m_bans.push_back(std::move(ban));
                    }
                }
            }
            // Set after a complete reading: if a read throws, the old mark stays, and the next
            // call reads again instead of serving a partial list.
            m_readAt = now;
        }
        return m_bans;
    }

private:
    std::mutex m_mutex;
    std::vector<reg::RegisterServer> m_servers;
    std::optional<std::chrono::steady_clock::time_point> m_readAt;
    std::vector<reg::BanRecord> m_bans;
};

// m_indexOf holds a server's place in m_servers plus one, with 0 for no password: given three
// servers and a password for the last, it is {0, 0, 1}. The rules are built before the passwords'
// loop, which takes raw pointers to them.
Administration::Administration(const Setup& setup)
    : m_listedBans(std::make_shared<ListedBans>(setup.servers)),
      m_indexOf(setup.servers.size(), 0),
      m_list(setup.servers),
      m_ruleLines(setup.ruleLines),
      m_rules(setup.servers.size()) {
    if (setup.rules != nullptr && !setup.rules->rules.empty()) {
        std::vector<reg::RegisterServer> listed;
        for (const ServerAddress& server : setup.servers) {
            listed.push_back(RegisterServerOf(server));
        }
        for (std::size_t i = 0; i < setup.servers.size(); ++i) {
            auto rules = std::make_unique<ServerRules>(ServerRules::Setup{
                .rules = *setup.rules,
                .server = setup.servers[i],
                .listed = listed,
                .local = setup.local,
            });
            if (!rules->empty()) {
                m_rules[i] = std::move(rules);
            }
        }
    }
    // password.server is used as an index into setup.servers, so it has to be below its size.
    for (const ServerPassword& password : setup.passwords) {
        m_servers.push_back(std::make_unique<AdministeredServer>(
            AdministeredServer::Setup{
                .server = setup.servers[password.server],
                .password = password.password.reveal(),
                .settings = setup.settings,
                .leaseHolder = setup.leaseHolder,
                .leaseTerm = AdministeredServer::LeaseTermFor(setup.interval),
                .wallNow = setup.wallNow,
                .steadyNow = std::chrono::steady_clock::now,
                .lines = setup.lines,
                .listedBans = [bans =
                                   m_listedBans](reg::PlayerRegister& r) { return bans->read(r); },
                .rules = m_rules[password.server].get(),
                .ruleLines = setup.ruleLines,
                .runHook = setup.runHook},
            std::make_unique<UdpChannel>(setup.timeout)));
        m_indexOf[password.server] = m_servers.size();
    }
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        if (m_rules[i] && m_indexOf[i] == 0 && m_ruleLines) {
            m_ruleLines(setup.servers[i], "outcome",
                        "no password for this server: its rules' decisions are only told, "
                        "nothing is sent");
        }
    }
    const std::filesystem::path file = setup.registerFile;
    // Made last, when the servers and rules the turns use are complete. The path is copied into
    // the callback, which runs on a worker's thread and may outlast setup.
    m_pool = std::make_unique<AdminPool>(
        setup.workers.value_or(AdminWorkersFor(m_servers.size(), setup.timeout, setup.interval)),
        [file] {
            auto playerRegister = std::make_unique<reg::PlayerRegister>(file);
            playerRegister->setWho(Text(kServiceWho));
            return playerRegister;
        });
}

void Administration::polled(std::size_t server, const QueryResult& result, reg::WallTime at,
                            reg::PlayerRegister& loopRegister) {
    if (server >= m_indexOf.size()) {
        return;
    }
    ServerRules* rules = m_rules[server].get();
    if (rules != nullptr) {
        // Queued whether or not a turn can start, so a poll whose turn submit() skips is still
        // handed to the rules.
        rules->queue(at, result);
    }
    if (m_indexOf[server] == 0) {
        if (rules != nullptr) {
            // No password: told in the log, nothing sent.
            for (const rules::Decision& decision : rules->decide(loopRegister)) {
                if (m_ruleLines) {
                    m_ruleLines(m_list[server], "decision",
                                DecisionLineOf(decision, m_list[server]));
                }
            }
        }
        return;
    }
    AdministeredServer* administered = m_servers[m_indexOf[server] - 1].get();
    if (!result.outcome.answered()) {
        if (rules != nullptr) {
            m_pool->submit(server, [administered](reg::PlayerRegister& r) {
                return administered->rulesTurn(r);
            });
        }
        return;
    }
    // Copied because the turn runs later on a worker, when result may be gone. result.listed
    // counts the leading players to take and must not exceed their number.
    std::vector<PlayerSlot> listed(result.players.begin(), result.players.begin() + result.listed);
    m_pool->submit(server, [administered, listed = std::move(listed)](reg::PlayerRegister& r) {
        return administered->turn(r, listed);
    });
}

std::vector<AdminPool::Finished> Administration::takeFinished() {
    return m_pool->takeFinished();
}

void Administration::waitFinished(std::chrono::steady_clock::time_point deadline) {
    m_pool->waitFinished(deadline);
}

void Administration::stop(reg::PlayerRegister& playerRegister) {
    // The pool goes first: a turn still running could take a lease again after its release.
    m_pool->stop();
    for (const std::unique_ptr<AdministeredServer>& server : m_servers) {
        server->releaseLease(playerRegister);
    }
}
