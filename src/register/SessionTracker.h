#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/Text.h"
#include "status/PlayerTable.h"

namespace reg {

// The open sessions of one server, kept in memory so that its poll
// decides what starts, goes on and ends without asking the file: its cost
// follows the players listed, never the size of the register.
//
// The nick is the identity: the same nick under a new number (after a map
// change) goes on with its session. A nick missing from two answered polls in
// a row has left; kPollsWithoutAnswerUntilDown unanswered polls in a row (the
// server is down) end every session. Only the
// first of two slots with one nick counts, and a slot without a nick is no
// player to follow.
class SessionTracker {
public:
    // A nick the poll listed: its slot, and its session's row in the file,
    // or 0 when the session is new (the caller writes it and tells started()).
    struct Seen {
        std::size_t slot = 0;
        std::int64_t session = 0;
    };
    struct Step {
        std::vector<Seen> seen;
        std::vector<std::int64_t> ended;
    };

    static constexpr int kMissedPollsToLeave = 2;

    Step answered(const std::vector<PlayerSlot>& listed);
    // The row a new session got in the file.
    void started(const Text& nick, std::int64_t session);
    // A session found open in the file, followed from now on as if this
    // tracker had started it.
    void adopt(const Text& nick, std::int64_t session);
    // The sessions a poll without an answer ends: none before the server
    // counts as down.
    std::vector<std::int64_t> unanswered(int unansweredInARow);
    // Every session ends: another server chosen, the program closing.
    std::vector<std::int64_t> endAll();

    std::size_t openSessions() const { return m_open.size(); }

private:
    struct Tracked {
        std::int64_t session = 0;
        int missed = 0;
        bool listed = false;  // in the poll being decided
    };
    std::unordered_map<Text, Tracked> m_open;
};

}  // namespace reg
