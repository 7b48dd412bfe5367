#pragma once

#include <cstdint>
#include <vector>

#include "admin/ModerationLog.h"
#include "base/Text.h"

// A moderation log kept in memory: what was recorded, and the bans it is
// told to give back.
class FakeModerationLog : public ModerationLog {
public:
    struct StateChange {
        std::int64_t id;
        reg::BanState state;
        Text how;
    };

    void recordAction(const reg::Action& action) override { actions.push_back(action); }
    std::int64_t addBan(const reg::NewBan& ban) override {
        added.push_back(ban);
        return 100 + static_cast<std::int64_t>(added.size());
    }
    // Kept in the bans given back too: a lifted ban is no longer due.
    void setBanState(std::int64_t banId, reg::BanState state, reg::WallTime,
                     const Text& how) override {
        states.push_back({banId, state, how});
        for (std::vector<reg::BanRecord>* records : {&due, &all}) {
            for (reg::BanRecord& record : *records) {
                if (record.id == banId) {
                    record.state = state;
                    record.liftedHow = how;
                }
            }
        }
        std::erase_if(due, [](const reg::BanRecord& record) {
            return record.state == reg::BanState::Lifted;
        });
    }
    std::vector<reg::BanRecord> bansDue(reg::WallTime) override {
        ++dueAsked;
        return due;
    }
    std::vector<reg::BanRecord> bans() override { return all; }

    std::vector<reg::ActionKind> kinds() const {
        std::vector<reg::ActionKind> k;
        for (const reg::Action& a : actions) {
            k.push_back(a.kind);
        }
        return k;
    }

    // A ban as the log gives it back.
    static reg::BanRecord ban(std::int64_t id, const char* nick, const char* address,
                              reg::BanState state = reg::BanState::Active) {
        reg::BanRecord record;
        record.id = id;
        record.nick = nick;
        record.address = address;
        record.state = state;
        return record;
    }

    std::vector<reg::Action> actions;
    std::vector<reg::NewBan> added;
    std::vector<StateChange> states;
    std::vector<reg::BanRecord> due;
    std::vector<reg::BanRecord> all;
    int dueAsked = 0;
};
