#pragma once

#include <cstdint>
#include <vector>

#include "base/Text.h"
#include "register/PlayerRegister.h"

// What moderation keeps: the actions sent and the bans with their states,
// for the server being moderated. The player register is one such log
// (reg::RegisterModerationLog); tests give a fake.
class ModerationLog {
public:
    virtual ~ModerationLog() = default;
    virtual void recordAction(const reg::Action& action) = 0;
    virtual std::int64_t addBan(const reg::NewBan& ban) = 0;
    virtual void setBanState(std::int64_t banId, reg::BanState state, reg::WallTime at,
                             const Text& how) = 0;
    virtual std::vector<reg::BanRecord> bansDue(reg::WallTime now) = 0;
    virtual std::vector<reg::BanRecord> bans() = 0;
};
