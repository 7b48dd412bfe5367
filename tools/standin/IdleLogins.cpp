#include "standin/IdleLogins.h"

namespace standin {

void IdleLogins::logIn(const std::string& sender, TimePoint now) {
    // The forgotten go here, so that a stand-in left running for days
    // keeps no entry for every port that ever logged in.
    std::erase_if(m_lastUse, [&](const auto& login) { return now - login.second >= m_idle; });
    m_lastUse[sender] = now;
}

bool IdleLogins::use(const std::string& sender, TimePoint now) {
    const auto login = m_lastUse.find(sender);
    if (login == m_lastUse.end()) {
        return false;
    }
    if (now - login->second >= m_idle) {
        m_lastUse.erase(login);
        return false;
    }
    login->second = now;
    return true;
}

}  // namespace standin
