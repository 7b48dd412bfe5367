#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/Text.h"
#include "status/PlayerTable.h"
#include "status/ServerWatch.h"
#include "status/StatusReply.h"

// One watched server, as the window's tray and register and zorbalin-watch
// all follow it: each poll's outcome goes through the rules of DecideWatch
// (what is down, back and joined), and the events zorbalin-watch adds (the
// watch list, full, empty for a while) are made from what those rules and
// the answers give. Plain code over an injected time, so that its tests need
// no waiting.

// What events a watcher tells, and the nicks it watches for.
struct WatchRules {
    WatchEventSwitches events;
    std::vector<Text> watchlist;
};

// The one watch state of one server.
struct WatchedServer {
    WatchMemory memory;
    WatchShown shown = WatchShown::Waiting;
    // The last answer, its listed players, and when it came.
    std::optional<ServerStatus> lastStatus;
    std::vector<PlayerSlot> players;
    std::optional<WatchClock::time_point> lastAnswer;
    // The last poll's failure in plain words; empty after an answer.
    Text lastProblem;
    // The window's count of failed polls, as the last outcome gave it.
    std::int32_t failureCount = 0;
    // Whether the previous answer since the server was last down was full;
    // unknown after start and after a comeback, so neither is news.
    std::optional<bool> full;
    // Since when the answers have shown no player, and whether that was told.
    std::optional<WatchClock::time_point> emptySince;
    bool emptyTold = false;
};

// Takes one poll's outcome at `now` and gives the events the rules want, in
// the order of WatchEventKind. Another server's choice starts from nothing.
std::vector<WatchEvent> TakePoll(WatchedServer& server, const PollOutcome& outcome,
                                 const WatchRules& rules, WatchClock::time_point now);

// The nicks of `joined` that are on the watch list; letters compared without
// their case (A to Z), as nicks are typed in either.
std::vector<Text> WatchedNicks(const std::vector<Text>& joined, const std::vector<Text>& watchlist);

// The event's name in logs and messages: "down", "back", "joined", "watched",
// "full", "empty".
const char* EventName(WatchEventKind kind);

// The state's word in logs: "waiting", "up", "not_answering", "down".
const char* StateName(WatchShown shown);
