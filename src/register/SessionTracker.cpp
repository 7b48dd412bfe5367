/*
 * Decides after each poll which sessions go on and which end, from a map of nick to session row.
 * An answered poll marks the nicks it lists, then sweeps the map and clears the marks, so none is
 * set between calls. A new nick keeps session 0 until started() gives its row.
 */
#include "register/SessionTracker.h"

#include "status/ServerWatch.h"

namespace reg {

SessionTracker::Step SessionTracker::answered(const std::vector<PlayerSlot>& listed) {
    Step step;
    step.seen.reserve(listed.size());
    for (std::size_t slot = 0; slot < listed.size(); ++slot) {
        const Text& nick = listed[slot].nick;
        if (nick.empty()) {
            continue;
        }
        Tracked& tracked = m_open[nick];
        if (tracked.listed) {
            continue;  // a second slot with the same nick
        }
        tracked.listed = true;
        tracked.missed = 0;
        step.seen.push_back({.slot = slot, .session = tracked.session});
    }
    for (auto it = m_open.begin(); it != m_open.end();) {
        Tracked& tracked = it->second;
        // With a limit of 2, the first missed poll leaves the entry with missed at 1 and the
        // second ends it; being listed in between starts the count again from 0.
        if (tracked.listed) {
            tracked.listed = false;
            ++it;
        } else if (++tracked.missed >= kMissedPollsToLeave) {
            step.ended.push_back(tracked.session);
            it = m_open.erase(it);
        } else {
            ++it;
        }
    }
    return step;
}

void SessionTracker::started(const Text& nick, std::int64_t session) {
    if (const auto it = m_open.find(nick); it != m_open.end()) {
        it->second.session = session;
    }
}

void SessionTracker::adopt(const Text& nick, std::int64_t session) {
    // A nick already followed keeps its session and its count of missed polls.
    m_open.try_emplace(nick, Tracked{.session = session});
}

std::vector<std::int64_t> SessionTracker::unanswered(int unansweredInARow) {
    if (unansweredInARow < kPollsWithoutAnswerUntilDown) {
        return {};
    }
    return endAll();
}

std::vector<std::int64_t> SessionTracker::endAll() {
    std::vector<std::int64_t> ended;
    ended.reserve(m_open.size());
    for (const auto& [nick, tracked] : m_open) {
        ended.push_back(tracked.session);
    }
    m_open.clear();
    return ended;
}

}  // namespace reg
