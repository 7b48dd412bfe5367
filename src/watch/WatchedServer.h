#pragma once

#include <optional>
#include <vector>

#include "base/Text.h"
#include "query/StatusQuery.h"
#include "status/ServerWatch.h"
#include "watch/WatchConfig.h"

// One server as zorbalin-watch follows it: each poll's result goes through
// the tray's rules (DecideWatch: what is down, back and joined), and the
// events zorbalin-watch adds (the watch list, full, empty for a while) are
// made from what those rules and the answers give. Plain code over an
// injected time, so that its tests need no waiting.

enum class WatchEventKind {
    Down,     // stopped answering, as the tray decides
    Back,     // answers again after being down
    Joined,   // players joined (only with the joins switch)
    Watched,  // a nick of the watch list joined, whatever the joins switch says
    Full,     // the server has just become full (only with the full switch)
    Empty,    // no player for empty_minutes (only when they are not 0)
};

struct WatchEvent {
    WatchEventKind kind;
    std::vector<Text> nicks{};  // Joined and Watched: who, in the server's order
    int minutes = 0;            // Empty: for how long
    bool operator==(const WatchEvent&) const = default;
};

// What events zorbalin-watch tells, and the nicks it watches for.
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
    // Whether the previous answer since the server was last down was full;
    // unknown after start and after a comeback, so neither is news.
    std::optional<bool> full;
    // Since when the answers have shown no player, and whether that was told.
    std::optional<WatchClock::time_point> emptySince;
    bool emptyTold = false;
};

// Takes one poll's result at `now` and gives the events it makes, in the order
// of WatchEventKind.
std::vector<WatchEvent> TakePoll(WatchedServer& server, const QueryResult& result,
                                 const WatchRules& rules, WatchClock::time_point now);

// The nicks of `joined` that are on the watch list; letters compared without
// their case (A to Z), as nicks are typed in either.
std::vector<Text> WatchedNicks(const std::vector<Text>& joined, const std::vector<Text>& watchlist);

// The event's name in logs and messages: "down", "back", "joined", "watched",
// "full", "empty".
const char* EventName(WatchEventKind kind);

// The state's word in logs: "waiting", "up", "not_answering", "down".
const char* StateName(WatchShown shown);
