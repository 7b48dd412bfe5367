#include "watch/Administration.h"

#include "channel/UdpChannel.h"
#include "watch/ServiceRegister.h"

Administration::Administration(const Setup& setup) : m_indexOf(setup.servers.size(), 0) {
    for (const ServerPassword& password : setup.passwords) {
        m_servers.push_back(std::make_unique<AdministeredServer>(
            AdministeredServer::Setup{.server = setup.servers[password.server],
                                      .password = password.password.reveal(),
                                      .settings = setup.settings,
                                      .leaseHolder = setup.leaseHolder,
                                      .wallNow = setup.wallNow,
                                      .steadyNow = std::chrono::steady_clock::now,
                                      .lines = setup.lines},
            std::make_unique<UdpChannel>(setup.timeout)));
        m_indexOf[password.server] = m_servers.size();
    }
    const std::filesystem::path file = setup.registerFile;
    m_pool = std::make_unique<AdminPool>(
        setup.workers.value_or(AdminWorkersFor(m_servers.size())), [file] {
            auto playerRegister = std::make_unique<reg::PlayerRegister>(file);
            playerRegister->setWho(Text(kServiceWho));
            return playerRegister;
        });
}

void Administration::polled(std::size_t server, const QueryResult& result) {
    if (server >= m_indexOf.size() || m_indexOf[server] == 0 || !result.outcome.answered()) {
        return;
    }
    AdministeredServer* administered = m_servers[m_indexOf[server] - 1].get();
    std::vector<PlayerSlot> listed(result.players.begin(), result.players.begin() + result.listed);
    m_pool->submit(server, [administered, listed = std::move(listed)](reg::PlayerRegister& r) {
        return administered->turn(r, listed);
    });
}

std::vector<AdminPool::Finished> Administration::takeFinished() {
    return m_pool->takeFinished();
}

void Administration::stop(reg::PlayerRegister& playerRegister) {
    m_pool->stop();
    for (const std::unique_ptr<AdministeredServer>& server : m_servers) {
        server->releaseLease(playerRegister);
    }
}
