#pragma once

#include <cstdint>
#include <vector>

#include "admin/ModerationLog.h"
#include "base/Text.h"
#include "register/PlayerRegister.h"

namespace reg {

// The player register as the moderation log of one server; no register
// records nothing.
class RegisterModerationLog : public ModerationLog {
public:
    RegisterModerationLog(PlayerRegister* playerRegister, RegisterServer server)
        : m_register(playerRegister), m_server(std::move(server)) {}

    void recordAction(const Action& action) override;
    std::int64_t addBan(const NewBan& ban) override;
    void setBanState(std::int64_t banId, BanState state, WallTime at, const Text& how) override;
    std::vector<BanRecord> bansDue(WallTime now) override;
    std::vector<BanRecord> bans() override;

private:
    PlayerRegister* m_register;
    RegisterServer m_server;
};

}  // namespace reg
