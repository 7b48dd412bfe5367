/*
 * Answers the rules' questions about players from the player register. Most answers are asked of
 * the register afresh, while the active bans of the listed servers are gathered once into m_bans
 * and shared by both ban look-ups until refresh() drops them. A register must be set, by the
 * constructor or by use(), before any question, since the pointer is followed unchecked.
 */
#include "watch/RulesFacts.h"

#include <algorithm>
#include <utility>

namespace {

RegisterFacts::BanMatch MatchOf(const reg::BanRecord& ban) {
    return {.banId = ban.id, .nick = ban.nick, .address = ban.address};
}

}  // namespace

RegisterFacts::RegisterFacts(reg::PlayerRegister& playerRegister, reg::RegisterServer server,
                             std::vector<reg::RegisterServer> listed)
    : m_register(&playerRegister), m_server(std::move(server)), m_listed(std::move(listed)) {}

RegisterFacts::RegisterFacts(reg::RegisterServer server, std::vector<reg::RegisterServer> listed)
    : m_server(std::move(server)), m_listed(std::move(listed)) {}

void RegisterFacts::use(reg::PlayerRegister& playerRegister) {
    m_register = &playerRegister;
}

void RegisterFacts::refresh() {
    m_bans.reset();
}

bool RegisterFacts::exempt(const Text& nick, const std::optional<Text>& address) const {
    // The availability is asked after the look-up, so it tells the register's state once that read
    // is over.
    const bool marked = m_register->isExempt(nick, address.value_or(Text()));
    return marked || !m_register->available();
}

std::optional<Text> RegisterFacts::addressOf(const Text& nick, rules::WallTime at) const {
    return m_register->addressOf(m_server, nick, at);
}

// An unset m_bans means "not read yet", while a set but empty list means "no active ban" and is
// not read again. This const method fills the cache without a lock, so one object must not be
// asked from two threads at once. The returned reference holds until refresh().
const std::vector<reg::BanRecord>& RegisterFacts::activeBans() const {
    if (!m_bans) {
        m_bans.emplace();
        for (const reg::RegisterServer& server : m_listed) {
            for (reg::BanRecord& ban : m_register->bans(server)) {
                if (ban.state == reg::BanState::Active) {
                    m_bans->push_back(std::move(ban));
                }
            }
        }
    }
    return *m_bans;
}

std::optional<RegisterFacts::BanMatch> RegisterFacts::banOfAddress(const Text& address) const {
    // Without this, an unknown address would match a ban recorded without one.
    if (address.empty()) {
        return std::nullopt;
    }
    for (const reg::BanRecord& ban : activeBans()) {
        if (ban.address == address) {
            return MatchOf(ban);
        }
    }
    return std::nullopt;
}

// Tries the address first, then the nicks the register knows as aliases. With a ban on "A", a
// player "B" at the same address matches even if the register lists no alias. A ban on the
// player's own nick is passed over in both steps, as it is no alias.
std::optional<RegisterFacts::BanMatch> RegisterFacts::banOfAlias(
    const Text& nick, const std::optional<Text>& address) const {
    const std::vector<reg::BanRecord>& bans = activeBans();
    if (bans.empty()) {
        return std::nullopt;  // no alias to look up
    }
    if (address && !address->empty()) {
        for (const reg::BanRecord& ban : bans) {
            if (ban.address == *address && ban.nick != nick) {
                return MatchOf(ban);
            }
        }
    }
    const std::vector<reg::Alias> aliases = m_register->aliases(nick);
    for (const reg::BanRecord& ban : bans) {
        if (ban.nick.empty() || ban.nick == nick) {
            continue;
        }
        const bool alias = std::any_of(aliases.begin(), aliases.end(),
                                       [&](const reg::Alias& a) { return a.nick == ban.nick; });
        if (alias) {
            return MatchOf(ban);
        }
    }
    return std::nullopt;
}

int RegisterFacts::nicksOfAddress(const Text& address) const {
    return m_register->nicksOfAddress(address);
}
