/*
 * Decides which file the player register lives in, under what identity a listed server is kept
 * there, and what each poll adds to it. PollRecords turns the server list into identities once,
 * then looks up a server's identity and its run of silences by the same index, so the number given
 * to polled must be the server's place in that list.
 */
#include "watch/ServiceRegister.h"

#include <string>
#include <string_view>

namespace {

// A UTF-8 file name as a path, on Windows too (whose narrow names are the
// code page's).
std::filesystem::path PathOf(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

reg::RegisterServer RegisterServerOf(const ServerAddress& server) {
    return {.host = server.host,
            .port = static_cast<std::uint16_t>(server.port),
            .name = server.name.empty() ? Describe(server) : server.name};
}

std::filesystem::path RegisterFileFor(const RegisterKeeping& keeping, const char* stateDirectory) {
    if (!keeping.file.empty()) {
        return PathOf(keeping.file);
    }
    if (stateDirectory != nullptr && stateDirectory[0] != '\0') {
        // systemd's StateDirectory=; several are separated by colons.
        const std::string folders = stateDirectory;
        // "/a:/b" gives /a/register.sqlite; without a colon find returns npos and substr takes the
        // whole string.
        return PathOf(folders.substr(0, folders.find(':'))) / "register.sqlite";
    }
    return reg::DefaultRegisterFile();
}

PollRecords::PollRecords(reg::PlayerRegister& playerRegister,
                         const std::vector<ServerAddress>& servers, Journal journal)
    : m_register(playerRegister), m_unanswered(servers.size(), 0), m_journal(std::move(journal)) {
    for (const ServerAddress& server : servers) {
        m_servers.push_back(RegisterServerOf(server));
    }
}

void PollRecords::polled(std::size_t server, const QueryResult& result, reg::WallTime at) {
    if (!result.outcome.answered()) {
        // Counted up before the call, so the first silence in a row is passed as 1; the next
        // answer sets it back to 0.
        m_register.unansweredPoll(m_servers[server], at, ++m_unanswered[server]);
        if (m_journal) {
            m_journal(server, at, Text());
        }
        return;
    }
    m_unanswered[server] = 0;
    m_register.answeredPoll(
        m_servers[server], at,
        std::vector<PlayerSlot>(result.players.begin(), result.players.begin() + result.listed));
    if (m_journal) {
        m_journal(server, at, result.reply);
    }
}
