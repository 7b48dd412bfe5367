#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "admin/ModerationLog.h"
#include "base/Text.h"
#include "register/PlayerRegister.h"

namespace reg {

// The player register as the moderation log of one server; no register
// records nothing. What it records names `who` as who sent it or made the
// ban ("zorbalin-watch" for what the service did, RuleWho(name) for a
// rule's), unless the action names someone; empty: the register's own
// (PlayerRegister::who()). A rule's log gives each action it records the
// facts that made the rule act, unless the action holds its own.
class RegisterModerationLog : public ModerationLog {
public:
    RegisterModerationLog(PlayerRegister* playerRegister, RegisterServer server, Text who = {},
                          Text facts = {})
        : m_register(playerRegister),
          m_server(std::move(server)),
          m_who(std::move(who)),
          m_facts(std::move(facts)) {}

    void recordAction(const Action& action) override;
    std::int64_t addBan(const NewBan& ban) override;
    void setBanState(std::int64_t banId, BanState state, WallTime at, const Text& how) override;
    std::vector<BanRecord> bansDue(WallTime now) override;
    std::vector<BanRecord> bans() override;

private:
    PlayerRegister* m_register;
    RegisterServer m_server;
    Text m_who;
    Text m_facts;
};

}  // namespace reg
