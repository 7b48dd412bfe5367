#include "register/RegisterModerationLog.h"

namespace reg {

void RegisterModerationLog::recordAction(const Action& action) {
    if (m_register != nullptr) {
        m_register->recordAction(m_server, action);
    }
}

std::int64_t RegisterModerationLog::addBan(const NewBan& ban) {
    return m_register != nullptr ? m_register->addBan(m_server, ban) : 0;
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
