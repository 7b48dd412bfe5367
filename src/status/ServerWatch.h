#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/Text.h"
#include "status/PlayerTable.h"
#include "status/StatusReply.h"

// What a watcher away from the window (the tray icon and the desktop
// notifications) makes of the poll: the state to show and what to tell the
// user. Plain code: the window reports every poll and every pause, resume and
// server choice, and the tray only draws and sends what is decided here.

// What one poll found. A poll that does not happen (a pause, a resume, a
// server choice) is reported as NotPolled, so the watcher sees those too.
enum class PollResult { NotPolled, Answer, NoAnswer, Failure };

struct WatchedPlayer {
    Text id;
    Text nick;
    bool operator==(const WatchedPlayer&) const = default;
};

struct PollOutcome {
    PollResult result = PollResult::NotPolled;
    // With an Answer: the decoded reply and its listed players, in the
    // server's order.
    std::optional<ServerStatus> status{};
    std::vector<PlayerSlot> players{};
    // The poll's failure count after the poll, as the window counts it. This
    // and `paused` are filled in by the window, for every outcome alike.
    std::int32_t failureCount = 0;
    // The poll wrote the crash line.
    bool crashNoticed = false;
    // Polling is paused now.
    bool paused = false;
    // Another server was chosen: nothing of the previous server counts.
    bool serverChanged = false;
    // With no answer or a failure: why, in plain words, for a log; empty
    // where nobody tells it (the window shows its own line).
    Text problem{};
};

// The state the tray icon shows.
enum class WatchShown {
    Waiting,       // no answer yet from the chosen server
    Answering,     // the last poll was answered
    NotAnswering,  // polls going unanswered or failing, not yet six in a row
    Down,          // the crash line, or kPollsWithoutAnswerUntilDown in a row
    Paused,        // polling paused by the user
};

// What a watcher may tell of a server. The first three are decided here
// from the polls alone; the others are zorbalin-watch's, made by TakePoll
// (status/WatchedServer.h) from those and the answers.
enum class WatchEventKind {
    Down,     // stopped answering
    Back,     // answers again after being down
    Joined,   // players joined
    Watched,  // a nick of the watch list joined, whatever the joins switch says
    Full,     // the server has just become full
    Empty,    // no player for a while
};

struct WatchEvent {
    WatchEventKind kind;
    std::vector<Text> nicks{};  // Joined and Watched: who, in the server's order
    int minutes = 0;            // Empty: for how long
    // Back: how long since the last answer before it went down; unknown
    // when it never answered before.
    std::optional<std::chrono::seconds> downFor{};
    bool operator==(const WatchEvent&) const = default;
};

// Polls in a row without an answer after which the server counts as down: at
// the sixth failure in a row the window writes the crash line and pauses, and
// the watcher counts silent polls alike.
inline constexpr int kPollsWithoutAnswerUntilDown = 6;

// Join notices come at most once in this period; the joins in between are
// told together in the next one.
inline constexpr std::chrono::seconds kJoinNoticeQuietPeriod{30};

using WatchClock = std::chrono::steady_clock;

// What the watcher keeps from one outcome to the next.
struct WatchMemory {
    // The ids of the last answer, to tell who joined. Unknown right after
    // start-up, a server choice, a pause or a comeback, so that nobody
    // already playing is reported as joining.
    bool knowsPlayers = false;
    std::vector<Text> answeredIds{};
    // Polls in a row without an answer, silent or failed.
    int unansweredPolls = 0;
    // "Stopped answering" was decided and no answer came since.
    bool down = false;
    // The chosen server answered at least once.
    bool answered = false;
    // Joins not told yet, for the quiet period after the last join notice
    // has not passed; and when that notice went out.
    std::vector<WatchedPlayer> untoldJoins{};
    std::optional<WatchClock::time_point> lastJoinNotice{};
    bool operator==(const WatchMemory&) const = default;
};

struct WatchDecision {
    WatchMemory memory;
    WatchShown shown = WatchShown::Waiting;
    // At most one each of Down, Back and Joined, in that order.
    std::vector<WatchEvent> notifications{};
};

// `now` is when the outcome came, for the pace of join notices.
WatchDecision DecideWatch(const WatchMemory& previous, const PollOutcome& current,
                          WatchClock::time_point now);

// Which events are wanted: the tray's menu switches the first three, the
// watcher's configuration the joins, the full server and the empty one.
// Joins are off until switched on.
struct WatchEventSwitches {
    bool down = true;
    bool back = true;
    bool joins = false;
    bool full = false;
    int emptyMinutes = 0;  // 0: off
};

// A watch-list event is always wanted: the list is the wish.
bool IsWanted(const WatchEvent& event, const WatchEventSwitches& switches);

// A join notice names at most this many players, then tells how many more.
inline constexpr std::size_t kJoinedNicksNamed = 5;
// Longer nicks are cut in a notice.
inline constexpr std::size_t kNickLengthNamed = 32;

// The texts of a notification; the server is named as the user listed it.
// Plain text: whatever came from the server or the server list is put in
// without its control characters (a NUL would end the text early). Markup,
// where the system reads it, is the notification's sender to escape.
struct NotificationTexts {
    Text title;
    Text body;
};
// Down, Back and Joined have a text here; the other kinds are the watcher's
// to word, and get none.
NotificationTexts NotificationText(const WatchEvent& event, const Text& serverName);

// What the tray's tooltip tells, one line each: the program and the server's
// listed name, the name the server reports, its map and players, the state,
// and how long ago the last answer came (none yet: nullopt).
struct TraySummary {
    Text listedName{};
    std::optional<ServerStatus> lastStatus{};
    WatchShown shown = WatchShown::Waiting;
    std::int32_t failureCount = 0;
    std::optional<std::int64_t> secondsSinceAnswer{};
};
Text TrayTooltip(const TraySummary& summary);

// The state in words, as the tooltip's line tells it (and zorbalin-watch's
// status card): "Serwer odpowiada", "Serwer przestał odpowiadać" ...
Text WatchStateText(WatchShown shown, std::int32_t failureCount);

// "5 s temu", "3 min temu", "2 h 7 min temu".
Text TimeAgo(std::int64_t seconds);
