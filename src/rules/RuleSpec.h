#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "base/Text.h"

// The rules of a rules file as zorbalin-watch carries them out: each one a
// preset (ping, names, evasion, restart) with its settings, or a rule written
// out as when -> if -> do. RulesFile.h reads them; RuleEngine.h decides with
// them. Nothing here is checked again after reading: a RuleSet that the
// reader gave is whole and within its bounds.
namespace rules {

using Seconds = std::chrono::seconds;

// A time of day, local, in minutes after midnight (0 .. 1439).
struct TimeOfDay {
    int minutes = 0;
    auto operator<=>(const TimeOfDay&) const = default;
};

enum class Mode {
    DryRun,   // tells what it would do; the default
    Enforce,  // does it
};

// Which listed servers a rule is for: all, or those named, each by its name
// in the server list or as HOST:PORT.
struct ServerChoice {
    bool all = true;
    std::vector<Text> names{};
};

// Kicks a player whose ping stays high: both the average over `over` and
// the last reading above maxPing, warned by an announcement naming him, kicked
// if still so after `grace`.
struct PingPreset {
    int maxPing = 250;  // ms
    Seconds over{180};
    Seconds grace{60};
};

// Kicks a player whose nick holds one of `words`: whole words, any case,
// Polish letters folded to their plain ones; asked to change it first, kicked
// if he has not after `grace`. Never a ban by name.
struct NamesPreset {
    std::vector<Text> words{};
    Seconds grace{90};
};

// A new nick from an address a ban holds, or a nick an alias of a banned
// one (the register's addresses): told, or kicked; never acted on when the
// address is shared by players of several nicks (only told then).
struct EvasionPreset {
    enum class Then { Notify, Kick };
    Then then = Then::Notify;
};

// A restart at `at` each day: waits until at most playersAtMost play, or the
// round ends, at most maxPostpone; announces at each offset in `warn` before;
// runs `hook` (no shell; {host} and {port} in an argument are the server's)
// within hookTimeLimit; the server must answer again within backWithin; the
// map rotation in `maps`, when given, is put back and read back after. At
// most kMostHookRunsAnHour runs an hour, then the rule stops and tells.
struct RestartPreset {
    TimeOfDay at{};
    int playersAtMost = 2;
    Seconds maxPostpone{7200};
    std::vector<Seconds> warn{Seconds{600}, Seconds{300}, Seconds{60}};
    std::vector<Text> hook{};
    Seconds hookTimeLimit{300};
    Seconds backWithin{120};
    std::vector<Text> maps{};
    static constexpr int kMostHookRunsAnHour = 3;
};

// --- A rule written out: when -> if -> do.

enum class Trigger {
    PlayerJoins,   // a player seen for the first time (after the guards' minute)
    EveryPoll,     // each answered poll, once per player where the ifs name a player
    PlayersAbove,  // the player count rises above `count`
    PlayersBelow,  // the player count falls below `count`
    MapChanges,
    RoundEnds,   // as read from the time left and the rounds won
    TimeOfDay,   // `at`, each day, once
    ServerDown,  // the first unanswered poll after answered ones
    ServerBack,  // the first answered poll after unanswered ones
};

struct When {
    Trigger trigger = Trigger::EveryPoll;
    int count = 0;   // PlayersAbove, PlayersBelow
    TimeOfDay at{};  // TimeOfDay
};

// One condition; a rule's conditions must all hold. Nick patterns are globs
// (`*`, `?`), matched whole, any case, Polish letters folded: no regular
// expressions, whose cost a file could blow up.
struct Condition {
    enum class Kind {
        PingAverageAbove,  // value ms, over `span`
        PingRisingBy,      // the average over `span` rose by `value` ms or more
        NickMatches,       // pattern
        AddressBanned,     // the player's address has an active ban
        AliasOfBanned,     // the nick or its address goes with a banned nick
        PlayersAtLeast,    // value
        PlayersAtMost,     // value
        TimeLeftBelow,     // span
        MapIs,             // pattern
        TimeBetween,       // from .. until, local; may pass midnight
    };
    Kind kind = Kind::PlayersAtLeast;
    int value = 0;
    Seconds span{0};
    Text pattern{};
    TimeOfDay from{};
    TimeOfDay until{};
};

// Whether a condition is about one player (a rule with one decides per
// player).
bool IsAboutAPlayer(Condition::Kind kind);

struct Step {
    enum class Kind {
        Announce,     // text, with {nick} and the facts' {ping} {map} {players}
        WarnAndKick,  // text announced, kicked after `grace` if the ifs still hold
        Kick,
        Ban,         // for `banFor` (at most 30 days; bans by a rule always end)
        MapCommand,  // command: sv gotomap NAME, sv gotonext, sv restartmap, lo activatemap NAME
        Command,     // any console command, as typed (without the leading /)
        Tell,        // text to the administrators (the watch's destinations)
        Hook,        // argv, no shell, within hookTimeLimit
    };
    Kind kind = Kind::Tell;
    Text text{};
    Seconds grace{60};
    Seconds banFor{3600};
    std::vector<Text> argv{};
    Seconds hookTimeLimit{60};
};

struct Rule {
    Text name;
    int line = 0;  // in the rules file, for messages
    ServerChoice servers{};
    Mode mode = Mode::DryRun;

    enum class Preset { None, Ping, Names, Evasion, Restart };
    Preset preset = Preset::None;
    PingPreset ping{};
    NamesPreset names{};
    EvasionPreset evasion{};
    RestartPreset restart{};

    // Preset::None only.
    When when{};
    std::vector<Condition> conditions{};
    std::vector<Step> steps{};

    // Whether it may kick or ban (then it starts as a dry run).
    bool punishes() const;
};

struct RuleSet {
    std::vector<Rule> rules{};
};

}  // namespace rules
