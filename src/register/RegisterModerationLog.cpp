/*
 * Forwards one server's moderation calls to the player register, filling in the log's own sender
 * and facts where the caller left them empty. Without a register the writes do nothing and the
 * reads come back empty.
 */
#include "register/RegisterModerationLog.h"

namespace reg {

void RegisterModerationLog::recordAction(const Action& action) {
    if (m_register == nullptr) {
        return;
    }
    // Copied because the action is const; what it already names wins over the log's own.
    Action recorded = action;
    if (recorded.who.empty()) {
        recorded.who = m_who;
    }
    if (recorded.facts.empty()) {
        recorded.facts = m_facts;
    }
    m_register->recordAction(m_server, recorded);
}

std::int64_t RegisterModerationLog::addBan(const NewBan& ban) {
    if (m_register == nullptr) {
        // No row was written, so there is no ban id to give.
        return 0;
    }
    NewBan recorded = ban;
    if (recorded.who.empty()) {
        recorded.who = m_who;
    }
    return m_register->addBan(m_server, recorded);
}

void RegisterModerationLog::setBanState(std::int64_t banId, BanState state, WallTime at,
                                        const Text& how) {
    if (m_register != nullptr) {
        m_register->setBanState(banId, state, at, how);
    }
}

std::vector<BanRecord> RegisterModerationLog::bansDue(WallTime now) {
    return m_register != nullptr ? m_register->bansDue(m_server, now) : std::vector<BanRecord>{};
}

std::vector<BanRecord> RegisterModerationLog::bans() {
    return m_register != nullptr ? m_register->bans(m_server) : std::vector<BanRecord>{};
}

}  // namespace reg
