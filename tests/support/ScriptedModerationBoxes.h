#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "admin/ui/ModerationBoxes.h"

// Stands in for the kick and ban boxes while alive: records the player each
// box named and answers from a queue (cancel when it is empty).
class ScriptedModerationBoxes : public ModerationBoxes {
public:
    enum class Kind { Kick, Ban };
    struct Asked {
        Kind kind;
        ModeratedPlayer player;
    };

    ScriptedModerationBoxes() { ModerationBoxes::install(this); }
    ~ScriptedModerationBoxes() override { ModerationBoxes::install(nullptr); }
    ScriptedModerationBoxes(const ScriptedModerationBoxes&) = delete;
    ScriptedModerationBoxes& operator=(const ScriptedModerationBoxes&) = delete;

    std::optional<KickRequest> askKick(const ModeratedPlayer& player) override {
        asked.push_back({Kind::Kick, player});
        return next(kicks);
    }
    std::optional<BanRequest> askBan(const ModeratedPlayer& player) override {
        asked.push_back({Kind::Ban, player});
        return next(bans);
    }

    std::vector<Asked> asked;
    // The answers in order; std::nullopt is a cancel.
    std::deque<std::optional<KickRequest>> kicks;
    std::deque<std::optional<BanRequest>> bans;

private:
    template <typename Request>
    static std::optional<Request> next(std::deque<std::optional<Request>>& answers) {
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<Request> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
