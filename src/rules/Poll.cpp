#include "rules/RuleEngine.h"

namespace rules {

Poll Unanswered(WallTime at) {
    Poll poll;
    poll.at = at;
    return poll;
}

// Not written yet.
Poll PollFromReply(WallTime at, const Text&) {
    return Unanswered(at);
}

}  // namespace rules
