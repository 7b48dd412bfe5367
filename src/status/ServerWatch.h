#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/Text.h"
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
    std::vector<WatchedPlayer> players{};
    // The poll's failure count after the poll, as the window counts it. This
    // and `paused` are filled in by the window, for every outcome alike.
    std::int32_t failureCount = 0;
    // The poll wrote the crash line.
    bool crashNoticed = false;
    // Polling is paused now.
    bool paused = false;
    // Another server was chosen: nothing of the previous server counts.
    bool serverChanged = false;
};

// The state the tray icon shows.
enum class WatchShown {
    Waiting,       // no answer yet from the chosen server
    Answering,     // the last poll was answered
    NotAnswering,  // polls going unanswered or failing, not yet six in a row
    Down,          // the crash line, or kPollsWithoutAnswerUntilDown in a row
    Paused,        // polling paused by the user
};

enum class NotificationKind { StoppedAnswering, AnswersAgain, PlayersJoined };

struct WatchNotification {
    NotificationKind kind;
    std::vector<Text> nicks{};  // PlayersJoined: who joined, in the server's order
    bool operator==(const WatchNotification&) const = default;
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
    // At most one of each kind, in the order of NotificationKind.
    std::vector<WatchNotification> notifications{};
};

// `now` is when the outcome came, for the pace of join notices.
WatchDecision DecideWatch(const WatchMemory& previous, const PollOutcome& current,
                          WatchClock::time_point now);

// Which kinds the user wants; joins are off until switched on.
struct NotificationSwitches {
    bool stoppedAnswering = true;
    bool answersAgain = true;
    bool playersJoined = false;
};

bool IsWanted(const WatchNotification& notification, const NotificationSwitches& switches);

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
NotificationTexts NotificationText(const WatchNotification& notification, const Text& serverName);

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
