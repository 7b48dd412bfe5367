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
// ban ("zorbalin-watch" for what the service did), unless the action names
// someone; empty: the register's own (PlayerRegister::who()).
class RegisterModerationLog : public ModerationLog {
public:
    RegisterModerationLog(PlayerRegister* playerRegister, RegisterServer server, Text who = {})
        : m_register(playerRegister), m_server(std::move(server)), m_who(std::move(who)) {}

    void recordAction(const Action& action) override;
    std::int64_t addBan(const NewBan& ban) override;
    void setBanState(std::int64_t banId, BanState state, WallTime at, const Text& how) override;
    std::vector<BanRecord> bansDue(WallTime now) override;
    std::vector<BanRecord> bans() override;

private:
    PlayerRegister* m_register;
    RegisterServer m_server;
    Text m_who;
};

}  // namespace reg
