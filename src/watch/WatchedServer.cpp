/*
 * Turns one poll of a server into the events to tell and updates the state kept for it. TakePoll
 * lets DecideWatch judge the outcome against the server's memory, maps its notifications to
 * events, then has TakeAnswerOf work out full and empty from the answer itself. The state carries
 * over from poll to poll, so the polls of one server must be taken in order of time.
 */
#include "watch/WatchedServer.h"

#include <algorithm>

#include "base/Strings.h"

namespace {

PollOutcome OutcomeOf(const QueryResult& result) {
    PollOutcome outcome;
    if (result.outcome.answered()) {
        outcome.result = PollResult::Answer;
        outcome.status = result.status;
        for (int i = 0; i < result.listed; ++i) {
            const PlayerSlot& slot = result.players[static_cast<std::size_t>(i)];
            outcome.players.push_back({.id = slot.id, .nick = slot.nick});
        }
    } else {
        // Both count alike towards "down"; the difference is for the log.
        outcome.result = *result.outcome.failure == QueryFailure::NoAnswer ? PollResult::NoAnswer
                                                                           : PollResult::Failure;
    }
    return outcome;
}

void TakeAnswerOf(WatchedServer& server, const QueryResult& result, const WatchRules& rules,
                  WatchClock::time_point now, std::vector<WatchEvent>& events) {
    server.lastStatus = result.status;
    server.players.assign(result.players.begin(), result.players.begin() + result.listed);
    server.lastAnswer = now;
    server.lastProblem.clear();

    // A maximum of 0 never counts as full; without that check 0 of 0 players would.
    const bool full =
        result.status.maxPlayers > 0 && result.status.playerCount >= result.status.maxPlayers;
    // An unset full isn't equal to false, so an unknown state makes no event: 32 of 32 in the
    // first answer is only recorded, but 31 and then 32 tells Full once.
    if (rules.events.full && server.full == false && full) {
        events.push_back({.kind = WatchEventKind::Full});
    }
    server.full = full;

    if (result.status.playerCount > 0) {
        server.emptySince.reset();
        server.emptyTold = false;
        return;
    }
    // The spell starts at the first answer without players; polls that fail in between leave it
    // running unless the server goes down.
    if (!server.emptySince) {
        server.emptySince = now;
    }
    const std::chrono::minutes emptyFor(rules.events.emptyMinutes);
    // With emptyMinutes 10 and an empty answer at 12:00, the one at 12:09 tells nothing and the
    // one at 12:10 tells Empty, once until a player is seen or the server goes down.
    if (rules.events.emptyMinutes > 0 && !server.emptyTold &&
        now - *server.emptySince >= emptyFor) {
        server.emptyTold = true;
        events.push_back({.kind = WatchEventKind::Empty, .minutes = rules.events.emptyMinutes});
    }
}

}  // namespace

std::vector<Text> WatchedNicks(const std::vector<Text>& joined,
                               const std::vector<Text>& watchlist) {
    std::vector<Text> watched;
    // Goes through the joined nicks, not the watch list, so the order of `joined` is kept and a
    // nick listed twice is still taken once.
    for (const Text& nick : joined) {
        if (std::any_of(watchlist.begin(), watchlist.end(), [&](const Text& listed) {
                return EqualsIgnoringAsciiCase(nick, listed);
            })) {
            watched.push_back(nick);
        }
    }
    return watched;
}

std::vector<WatchEvent> TakePoll(WatchedServer& server, const QueryResult& result,
                                 const WatchRules& rules, WatchClock::time_point now) {
    WatchDecision decision = DecideWatch(server.memory, OutcomeOf(result), now);
    server.memory = std::move(decision.memory);
    server.shown = decision.shown;

    std::vector<WatchEvent> events;
    const NotificationSwitches switches{.playersJoined = rules.events.joins};
    std::vector<Text> watched;
    for (WatchNotification& notification : decision.notifications) {
        switch (notification.kind) {
            case NotificationKind::StoppedAnswering:
                events.push_back({.kind = WatchEventKind::Down});
                break;
            case NotificationKind::AnswersAgain:
                events.push_back({.kind = WatchEventKind::Back});
                break;
            case NotificationKind::PlayersJoined:
                // Who joined is the tray's rule; the watch list only picks
                // from it, so both tell the same players.
                watched = WatchedNicks(notification.nicks, rules.watchlist);
                // WatchedNicks has already copied its picks, so the nicks can be moved away here;
                // done the other way round, it would search an emptied list.
                if (IsWanted(notification, switches)) {
                    events.push_back(
                        {.kind = WatchEventKind::Joined, .nicks = std::move(notification.nicks)});
                }
                break;
        }
    }
    if (!watched.empty()) {
        events.push_back({.kind = WatchEventKind::Watched, .nicks = std::move(watched)});
    }

    // After a failure lastStatus, players and lastAnswer stay as the last answer left them.
    if (result.outcome.answered()) {
        TakeAnswerOf(server, result, rules, now, events);
    } else {
        server.lastProblem = result.outcome.problem;
    }
    if (server.memory.down) {
        // What the server was before it went down is no baseline for after.
        server.full.reset();
        server.emptySince.reset();
        server.emptyTold = false;
    }
    return events;
}

// These words are also the webhook's "event" values, so a change here reaches its receivers.
const char* EventName(WatchEventKind kind) {
    switch (kind) {
        case WatchEventKind::Down:
            return "down";
        case WatchEventKind::Back:
            return "back";
        case WatchEventKind::Joined:
            return "joined";
        case WatchEventKind::Watched:
            return "watched";
        case WatchEventKind::Full:
            return "full";
        case WatchEventKind::Empty:
            return "empty";
    }
    return "";
}

const char* StateName(WatchShown shown) {
    switch (shown) {
        case WatchShown::Waiting:
            return "waiting";
        case WatchShown::Answering:
            return "up";
        case WatchShown::NotAnswering:
            return "not_answering";
        case WatchShown::Down:
            return "down";
        case WatchShown::Paused:
            return "paused";
    }
    return "";
}
