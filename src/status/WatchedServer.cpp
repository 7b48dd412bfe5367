#include "status/WatchedServer.h"

#include <algorithm>

#include "base/Strings.h"

namespace {

void TakeAnswerOf(WatchedServer& server, const PollOutcome& outcome, const WatchRules& rules,
                  WatchClock::time_point now, std::vector<WatchEvent>& events) {
    server.lastStatus = outcome.status;
    server.players = outcome.players;
    server.lastAnswer = now;
    server.lastProblem.clear();

    const ServerStatus status = outcome.status.value_or(ServerStatus{});
    const bool full = status.maxPlayers > 0 && status.playerCount >= status.maxPlayers;
    if (rules.events.full && server.full == false && full) {
        events.push_back({.kind = WatchEventKind::Full});
    }
    server.full = full;

    if (status.playerCount > 0) {
        server.emptySince.reset();
        server.emptyTold = false;
        return;
    }
    if (!server.emptySince) {
        server.emptySince = now;
    }
    const std::chrono::minutes emptyFor(rules.events.emptyMinutes);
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
    for (const Text& nick : joined) {
        if (std::any_of(watchlist.begin(), watchlist.end(), [&](const Text& listed) {
                return EqualsIgnoringAsciiCase(nick, listed);
            })) {
            watched.push_back(nick);
        }
    }
    return watched;
}

std::vector<WatchEvent> TakePoll(WatchedServer& server, const PollOutcome& outcome,
                                 const WatchRules& rules, WatchClock::time_point now) {
    if (outcome.serverChanged) {
        server = WatchedServer{};
    }
    WatchDecision decision = DecideWatch(server.memory, outcome, now);
    server.memory = std::move(decision.memory);
    server.shown = decision.shown;
    server.failureCount = outcome.failureCount;

    std::vector<WatchEvent> events;
    std::vector<Text> watched;
    for (WatchEvent& event : decision.notifications) {
        if (event.kind == WatchEventKind::Joined) {
            // Who joined is DecideWatch's rule; the watch list only picks
            // from it, so both tell the same players. A watched nick is told
            // as such, and not a second time among the others: one join,
            // one message.
            watched = WatchedNicks(event.nicks, rules.watchlist);
            std::erase_if(event.nicks, [&](const Text& nick) {
                return std::find(watched.begin(), watched.end(), nick) != watched.end();
            });
            if (event.nicks.empty()) {
                continue;
            }
        }
        if (event.kind == WatchEventKind::Back && server.lastAnswer) {
            event.downFor =
                std::chrono::duration_cast<std::chrono::seconds>(now - *server.lastAnswer);
        }
        if (IsWanted(event, rules.events)) {
            events.push_back(std::move(event));
        }
    }
    if (!watched.empty()) {
        events.push_back({.kind = WatchEventKind::Watched, .nicks = std::move(watched)});
    }

    switch (outcome.result) {
        case PollResult::Answer:
            TakeAnswerOf(server, outcome, rules, now, events);
            break;
        case PollResult::NoAnswer:
        case PollResult::Failure:
            server.lastProblem = outcome.problem;
            break;
        case PollResult::NotPolled:
            break;
    }
    if (server.memory.down) {
        // What the server was before it went down is no baseline for after.
        server.full.reset();
        server.emptySince.reset();
        server.emptyTold = false;
    }
    return events;
}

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
