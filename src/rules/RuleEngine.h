#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Text.h"
#include "rules/RuleSpec.h"

// Decides what the rules do on one server, poll by poll: polls in, decisions
// out, nothing sent. The live service (zorbalin-watch) and the back-test
// (--backtest, replaying the poll journal) feed it the same polls with the
// same times and get the same decisions, byte for byte (DecisionLine): so
// nothing here reads a clock, the network or the disk but through what it
// is given.
//
// The guards hold for every rule and cannot be switched off:
// - no decision on a poll that was not answered whole, nor in the first
//   minute after a map change, nor about a player seen for less than a
//   minute (a player is his number and nick together: a number taken over by
//   another nick is a new player);
// - a ping rule holds back while most players' pings rise together (the
//   server or its line lags, not the players);
// - at most one kick or ban per server every 30 s (one due sooner waits for
//   a later poll, the player's warning standing) and five every 10 minutes;
//   a sixth pauses the rules on that server (kPause), which is told once;
// - two rules on one player in one poll make one action (the first rule in
//   the file's order that acts);
// - an exempt nick or address (the register) is never acted on;
// - a rule that punishes starts as a dry run: its decisions say "would".
// Every kick and ban decided is carried out by the caller through the
// moderation core's confirmed commands, with the number check.
namespace rules {

using WallClock = std::chrono::system_clock;
using WallTime = WallClock::time_point;

// A local time, as the restart's and the time-of-day rules read the clock.
struct CivilTime {
    int year = 1970, month = 1, day = 1;  // the local date
    int minutes = 0;                      // after local midnight
    int seconds = 0;                      // within the minute
};
using LocalClock = std::function<CivilTime(WallTime)>;

struct PolledPlayer {
    int number = 0;  // the player's id in the status reply
    Text nick;
    std::optional<int> ping;  // ms; none when missing or not a number
    Text team;
};

// One poll of the server as the rules see it.
struct Poll {
    WallTime at{};
    // False for no answer, and for a reply that could not be read whole
    // (fewer players than it counts, a missing field): nothing is decided on
    // it, but it counts for ServerDown and the restart's "back".
    bool whole = false;
    Text map;
    Text timeLeft;  // as the server sends it
    int roundsIgi = 0, roundsConsp = 0;
    int playerCount = 0;
    std::vector<PolledPlayer> players;
};

// The poll one status reply makes (the journal's records and the live
// polls' replies go through this one reader).
Poll PollFromReply(WallTime at, const Text& reply);
Poll Unanswered(WallTime at);

// What the register knows, as the rules ask it. Asked only about players
// past the guards' minute.
class RegisterFacts {
public:
    virtual ~RegisterFacts() = default;
    virtual bool exempt(const Text& nick, const std::optional<Text>& address) const = 0;
    // The address the nick was last seen playing from on this server, at
    // or before `at` (the address lookup's).
    virtual std::optional<Text> addressOf(const Text& nick, WallTime at) const = 0;
    struct BanMatch {
        std::int64_t banId = 0;
        Text nick;     // the banned nick
        Text address;  // the banned address
    };
    // An active ban of this address on a listed server.
    virtual std::optional<BanMatch> banOfAddress(const Text& address) const = 0;
    // An active ban of a nick that the register ties to `nick` (a shared
    // address), or of `address` under another nick.
    virtual std::optional<BanMatch> banOfAlias(const Text& nick,
                                               const std::optional<Text>& address) const = 0;
    // How many nicks the register has seen from the address. The banned
    // nick and the new one make two; a third makes it shared, and evasion
    // then only tells.
    virtual int nicksOfAddress(const Text& address) const = 0;
};

enum class DecisionKind {
    Announce,  // text, to everyone on the server
    Warn,      // text naming the player; a kick follows if it still holds
    Kick,
    Ban,      // for banFor
    Command,  // text: a console command (map commands too)
    Tell,     // text, to the administrators
    Hook,     // argv
    PutBack,  // after a restart, the server is back: put `maps` back
    Paused,   // the rules on this server pause (too many kicks); text why
    Resumed,
};

struct Decision {
    WallTime at{};
    Text rule;
    DecisionKind kind = DecisionKind::Tell;
    bool dryRun = false;
    std::optional<PolledPlayer> player{};
    Text text{};
    Seconds banFor{0};
    std::vector<Text> argv{};
    Seconds timeLimit{0};      // Hook
    std::vector<Text> maps{};  // PutBack
    // What made it: the ping series, the word, the alias and its address...
    Text why{};
};

// One line per decision: "TIME SERVER RULE PLAYER: WHAT (WHY)", UTF-8, the
// same in the live log and the back-test.
std::string DecisionLine(const Decision& decision, const std::string& server);

class RuleEngine {
public:
    // How long the rules pause on a server after too many kicks.
    static constexpr Seconds kPause{600};

    struct Setup {
        const RuleSet& rules;
        Text serverName;  // as the server list names it
        Text hostPort;    // "HOST:PORT"
        const RegisterFacts& facts;
        LocalClock local;
    };

    // Only the rules whose servers hold this server are kept.
    explicit RuleEngine(const Setup& setup);
    ~RuleEngine();
    RuleEngine(const RuleEngine&) = delete;
    RuleEngine& operator=(const RuleEngine&) = delete;

    // Polls come in the order of their times; each gives its decisions.
    std::vector<Decision> poll(const Poll& poll);

    // Whether any rule is for this server.
    bool empty() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace rules
