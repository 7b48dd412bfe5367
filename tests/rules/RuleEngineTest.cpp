/*
 * Plays scripted server polls through a rule engine and compares the decisions that come out with
 * an expected text. A Script lists polls as offsets from kStart, FakeFacts answers what the engine
 * asks about bans, addresses and exemptions, and small builders make the rules. Decide runs the
 * polls in order through a new engine, and Summary shortens the decisions to text such as "warn
 * Wolny@180"; RunTable does this for a table of cases. Time comes from the polls, so the expected
 * offsets can be worked out by hand from spans and graces.
 */
#include "rules/RuleEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rules/RuleSpec.h"
#include "support/StatusReplyBuilder.h"

namespace {

using namespace rules;
using namespace std::chrono_literals;

// Monday 2027-01-04, 12:00:00 UTC; the tests' local time is UTC unless a
// case gives its own clock.
const WallTime kStart = std::chrono::sys_days{std::chrono::year{2027} / 1 / 4} + 12h;

// One player in a poll.
struct Seat {
    int number = 0;
    Text nick;
    // None means that the reply gave no ping; 0 is a separate value that the engine must not take
    // as a reading either.
    std::optional<int> ping;
};

// Three ordinary players well below the ping rule's 250 ms, and kSlow at 400 ms above it. Next to
// these three the slow player is an exception; when everybody's ping rises together, the ping rule
// is expected to stay silent.
const Seat kAlfa{1, "Alfa", 80};
const Seat kBeta{2, "Beta", 90};
const Seat kGamma{3, "Gamma", 100};
const Seat kSlow{4, "Wolny", 400};

// Takes both lists by value, so appending changes a copy and kThree stays as it is for the next
// case.
std::vector<Seat> With(std::vector<Seat> seats, std::vector<Seat> more) {
    seats.insert(seats.end(), more.begin(), more.end());
    return seats;
}

// Must stay below the seats it copies: constants at namespace scope are initialised in order of
// definition within a file, and an earlier kThree would copy seats not yet built.
const std::vector<Seat> kThree = {kAlfa, kBeta, kGamma};

// A server's polls, every 10 s, with times as offsets from kStart.
struct Script {
    std::vector<Poll> polls;

    // Builds the poll directly instead of through a reply, so a seat's number, even a doubled one,
    // is set exactly as the case gives it. Rounds won keep their defaults; a case that needs them
    // to change edits the finished polls.
    Poll answered(Seconds at, const std::vector<Seat>& seats, const Text& map,
                  const Text& timeLeft) const {
        Poll poll;
        poll.at = kStart + at;
        poll.whole = true;
        poll.map = map;
        poll.timeLeft = timeLeft;
        poll.playerCount = static_cast<int>(seats.size());
        for (const Seat& seat : seats) {
            poll.players.push_back(
                {.number = seat.number, .nick = seat.nick, .ping = seat.ping, .team = "IGI"});
        }
        return poll;
    }

    // Answered polls in [from, until], listing the same seats.
    Script& listing(Seconds from, Seconds until, const std::vector<Seat>& seats,
                    const Text& map = "Timberland", const Text& timeLeft = "15:00") {
        // Both ends are included: 0s to 50s adds six polls. The next call therefore starts 10 s
        // after the last end, or the script would hold two polls for one moment.
        for (Seconds at = from; at <= until; at += 10s) {
            polls.push_back(answered(at, seats, map, timeLeft));
        }
        return *this;
    }

    // Polls in [from, until] that got no answer.
    Script& silent(Seconds from, Seconds until) {
        for (Seconds at = from; at <= until; at += 10s) {
            polls.push_back(Unanswered(kStart + at));
        }
        return *this;
    }

    // Polls in [from, until] whose reply was cut inside its last player.
    Script& cut(Seconds from, Seconds until, const std::vector<Seat>& seats) {
        // Goes through PollFromReply, unlike answered, so that the engine gets what a damaged
        // reply really yields. The builder is given no number, and a seat without a ping is
        // written as 0.
        StatusReplyBuilder reply;
        for (const Seat& seat : seats) {
            reply.addPlayer({.nick = seat.nick, .ping = IntToText(seat.ping.value_or(0))});
        }
        auto elements = reply.elements();
        // Six elements off the end leave the last player unfinished, as in the reply tests. The
        // size is unsigned, so a list shorter than six would wrap round to a huge size.
        elements.resize(elements.size() - 6);
        for (Seconds at = from; at <= until; at += 10s) {
            polls.push_back(PollFromReply(kStart + at, StatusReplyBuilder::join(elements)));
        }
        return *this;
    }
};

// Answers the engine's questions from plain tables that a case fills in. Everything starts empty,
// and a missing entry means no exemption, no address, no ban or no nicks, so a case sets only the
// facts it is about.
class FakeFacts : public RegisterFacts {
public:
    std::set<Text> exemptOnes;             // nicks and addresses
    std::map<Text, Text> addresses;        // nick -> address
    std::map<Text, BanMatch> addressBans;  // address -> ban
    std::map<Text, BanMatch> aliasBans;    // nick -> ban
    std::map<Text, int> nicksAt;           // address -> nicks seen there

    bool exempt(const Text& nick, const std::optional<Text>& address) const override {
        return exemptOnes.contains(nick) || (address && exemptOnes.contains(*address));
    }
    // Ignores the time: a nick has one address for the whole script.
    std::optional<Text> addressOf(const Text& nick, WallTime) const override {
        const auto found = addresses.find(nick);
        return found == addresses.end() ? std::nullopt : std::optional<Text>(found->second);
    }
    std::optional<BanMatch> banOfAddress(const Text& address) const override {
        const auto found = addressBans.find(address);
        return found == addressBans.end() ? std::nullopt : std::optional(found->second);
    }
    // Ignores the address, so a case can ban an alias whose own address carries no ban.
    std::optional<BanMatch> banOfAlias(const Text& nick,
                                       const std::optional<Text>&) const override {
        const auto found = aliasBans.find(nick);
        return found == aliasBans.end() ? std::nullopt : std::optional(found->second);
    }
    int nicksOfAddress(const Text& address) const override {
        const auto found = nicksAt.find(address);
        return found == nicksAt.end() ? 0 : found->second;
    }
};

// --- Rules as a rules file would give them.

Rule PingRule(Mode mode = Mode::Enforce) {
    // The limits are the preset's defaults, and the expected offsets rest on them: a steady 400 ms
    // is warned at 180 and kicked 60 s later, at 240. Changing a default moves these numbers.
    Rule rule;
    rule.name = "ping";
    rule.preset = Rule::Preset::Ping;
    rule.mode = mode;
    return rule;  // 250 ms over 3 min, 60 s of grace
}

Rule NamesRule(std::vector<Text> words) {
    // A nick is judged only after the player's first minute, so a listed word seen from 0 on gives
    // a warning at 60 and, with 90 s of grace, a kick at 150.
    Rule rule;
    rule.name = "names";
    rule.preset = Rule::Preset::Names;
    rule.mode = Mode::Enforce;
    rule.names.words = std::move(words);
    return rule;  // 90 s of grace
}

Rule EvasionRule(EvasionPreset::Then then) {
    Rule rule;
    rule.name = "evasion";
    rule.preset = Rule::Preset::Evasion;
    rule.mode = Mode::Enforce;
    rule.evasion.then = then;
    return rule;
}

Rule RestartRule(int hour, int minute, Mode mode = Mode::Enforce) {
    Rule rule;
    rule.name = "restart";
    rule.preset = Rule::Preset::Restart;
    rule.mode = mode;
    // Minutes since local midnight: 12:30 is 12 * 60 + 30 = 750. With kStart at noon UTC that is
    // offset 1800, and the warnings 10, 5 and 1 min before it fall at 1200, 1500 and 1740.
    rule.restart.at = {hour * 60 + minute};
    rule.restart.hook = {"/usr/local/bin/restart-igi2", "{host}", "{port}"};
    rule.restart.maps = {"Timberland", "Sandstorm"};
    return rule;  // 2 players at most, 2 h at most, warned 10, 5 and 1 min before
}

Rule Written(Text name, When when, std::vector<Condition> conditions, std::vector<Step> steps) {
    Rule rule;
    rule.name = std::move(name);
    rule.mode = Mode::Enforce;
    rule.when = when;
    rule.conditions = std::move(conditions);
    rule.steps = std::move(steps);
    return rule;
}

// The average needs its whole span: for a player who is slow from 0 on, a span of 60 s first holds
// at offset 60.
Condition PingAbove(int ms, Seconds span) {
    return {.kind = Condition::Kind::PingAverageAbove, .value = ms, .span = span};
}

Step Does(Step::Kind kind, Text text = {}) {
    return {.kind = kind, .text = std::move(text)};
}

// --- Running and reading the decisions.

struct Outcome {
    std::vector<Decision> decisions;
    std::string summary;
};

const char* KindName(DecisionKind kind) {
    // Has no default case, so a compiler that checks enum switches can point out a kind added
    // later; the question mark is reached only by a value outside those listed.
    switch (kind) {
        case DecisionKind::Announce:
            return "announce";
        case DecisionKind::Warn:
            return "warn";
        case DecisionKind::Kick:
            return "kick";
        case DecisionKind::Ban:
            return "ban";
        case DecisionKind::Command:
            return "command";
        case DecisionKind::Tell:
            return "tell";
        case DecisionKind::Hook:
            return "hook";
        case DecisionKind::PutBack:
            return "putback";
        case DecisionKind::Paused:
            return "pause";
        case DecisionKind::Resumed:
            return "resume";
    }
    return "?";
}

// "warn Wolny@180, kick Wolny@240": each decision's kind, player and time.
std::string Summary(const std::vector<Decision>& decisions) {
    std::string summary;
    for (const Decision& decision : decisions) {
        summary += summary.empty() ? "" : ", ";
        summary += decision.dryRun ? "would " : "";
        summary += KindName(decision.kind);
        // Decisions about the whole server name no player. Nicks are converted because the
        // expected strings in this file are UTF-8.
        if (decision.player) {
            summary += " " + cp1250::ToUtf8(decision.player->nick);
        }
        summary +=
            "@" + std::to_string(std::chrono::duration_cast<Seconds>(decision.at - kStart).count());
    }
    return summary;
}

Outcome Decide(const std::vector<Rule>& rules, const FakeFacts& facts, const Script& script,
               LocalClock local = {}) {
    // A new rule set and engine for each call: warnings, graces, kick counts and hook counts from
    // one case cannot reach the next.
    const RuleSet set{rules};
    RuleEngine engine({.rules = set,
                       .serverName = "Serwer",
                       .hostPort = "127.0.0.1:26001",
                       .facts = facts,
                       .local = std::move(local)});
    Outcome outcome;
    for (const Poll& poll : script.polls) {
        for (Decision& decision : engine.poll(poll)) {
            outcome.decisions.push_back(std::move(decision));
        }
    }
    outcome.summary = Summary(outcome.decisions);
    return outcome;
}

struct Case {
    const char* why;
    std::vector<Rule> rules;
    Script script;
    std::string expected;
    // Left empty when a case needs no facts, and then not called. It stands before local, so a
    // case that gives only a clock has to write {} here first.
    std::function<void(FakeFacts&)> facts = {};
    LocalClock local = {};
};

void RunTable(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        FakeFacts facts;
        if (c.facts) {
            c.facts(facts);
        }
        EXPECT_EQ(Decide(c.rules, facts, c.script, c.local).summary, c.expected) << c.why;
    }
}

// A local clock `before` UTC until `change` and an hour less after it, as
// the clocks go back in autumn: the hour before `change` comes twice.
LocalClock ClockPutBackAt(WallTime change, std::chrono::hours before) {
    // Captures by value, because the clock is called after this function has returned.
    return [change, before](WallTime at) {
        using namespace std::chrono;
        // With a change at 13:00 UTC and -10 h, 12:30 UTC gives 02:30, and 13:30 UTC gives 13:30 -
        // 10 h - 1 h = 02:30 again. The restart case runs to 7200s so that it meets both.
        const auto shifted = floor<seconds>(at < change ? at + before : at + before - 1h);
        const auto day = floor<days>(shifted);
        const year_month_day date(day);
        // Flooring to days leaves the seconds since local midnight, at least 0 and under 86400;
        // 02:30:10 is 9010, split below into minute 150 and second 10.
        const auto inDay = (shifted - day).count();
        return CivilTime{.year = static_cast<int>(date.year()),
                         .month = static_cast<int>(static_cast<unsigned>(date.month())),
                         .day = static_cast<int>(static_cast<unsigned>(date.day())),
                         .minutes = static_cast<int>(inDay / 60),
                         .seconds = static_cast<int>(inDay % 60)};
    };
}

// --- The recorded cases in which no rule may act.

TEST(RuleEngine, HoldsBackWhereNoRuleMayAct) {
    // Listed from 110 to 160, this player is there for 50 s, short of the first minute that has to
    // pass before a rule may act on him.
    const Seat slowCheat{4, "cheat", 400};
    // Many scripts stop just short of an action or run past the time it would come. A single 999
    // among 200s averages (17 * 200 + 999) / 18, about 244 ms, under 250. The nick that takes
    // number 4 at 210 would have its full three minutes at 390, and the script stops at 380; had
    // it inherited Wolny's warning, a kick would show at 240. The map changes at 230, so its
    // minute lasts until 290, and the script stops at 280 with the kick still waiting.
    RunTable({
        {"every player's ping rises at once: the server or its line lags, not the players",
         {PingRule()},
         Script()
             .listing(0s, 100s, With(kThree, {{4, "Wolny", 90}}))
             .listing(110s, 500s, {{1, "Alfa", 400}, {2, "Beta", 420}, {3, "Gamma", 390}, kSlow}),
         ""},
        {"one poll reads 999 among normal readings: the average stays below",
         {PingRule()},
         Script()
             .listing(0s, 150s, With(kThree, {{4, "Wolny", 200}}))
             .listing(160s, 160s, With(kThree, {{4, "Wolny", 999}}))
             .listing(170s, 400s, With(kThree, {{4, "Wolny", 200}})),
         ""},
        {"a lag spike in one poll: every reading 999 at once",
         {PingRule()},
         Script()
             .listing(0s, 200s, With(kThree, {{4, "Wolny", 200}}))
             .listing(210s, 210s,
                      {{1, "Alfa", 999}, {2, "Beta", 999}, {3, "Gamma", 999}, {4, "Wolny", 999}})
             .listing(220s, 400s, With(kThree, {{4, "Wolny", 200}})),
         ""},
        {"ping 0 or missing for the first minute is no reading: no rise from nothing",
         {PingRule(), Written("rising", {.trigger = Trigger::EveryPoll},
                              {{.kind = Condition::Kind::PingRisingBy, .value = 100, .span = 60s}},
                              {Does(Step::Kind::Tell, "{nick}")})},
         Script()
             .listing(0s, 50s, With(kThree, {{4, "Wolny", 0}}))
             .listing(60s, 60s, With(kThree, {{4, "Wolny", std::nullopt}}))
             .listing(70s, 400s, With(kThree, {{4, "Wolny", 180}})),
         ""},
        {"a number taken by another nick between polls is a new player: no warning carries",
         {PingRule()},
         Script()
             .listing(0s, 200s, With(kThree, {kSlow}))
             .listing(210s, 380s, With(kThree, {{4, "Nowy", 400}})),
         "warn Wolny@180"},
        {"a listed word inside a longer word is no word of the nick",
         {NamesRule({"cunt", "hack"})},
         Script().listing(0s, 300s, With(kThree, {{4, "Scunthorpe", 80}, {5, "hacker", 80}})),
         ""},
        {"an exempt nick, and a nick from an exempt address",
         {PingRule(), NamesRule({"cheat"})},
         Script().listing(0s, 400s, With(kThree, {kSlow, {5, "cheat", 80}})),
         "",
         [](FakeFacts& facts) {
             // One player is exempt by nick, the other only through his address, so both ways
             // through exempt are needed for silence.
             facts.exemptOnes = {"Wolny", "10.0.0.5"};
             facts.addresses = {{"cheat", "10.0.0.5"}};
         }},
        {"fewer players than the rule asks for",
         {Written("busy", {.trigger = Trigger::EveryPoll},
                  {{.kind = Condition::Kind::PlayersAtLeast, .value = 8}, PingAbove(250, 180s)},
                  {Does(Step::Kind::Kick)})},
         Script().listing(0s, 400s, With(kThree, {kSlow})),
         ""},
        {"the minute after a map change: the kick due at 240 waits",
         {PingRule()},
         Script()
             .listing(0s, 220s, With(kThree, {kSlow}))
             .listing(230s, 280s, With(kThree, {kSlow}), "Sandstorm"),
         "warn Wolny@180"},
        {"unanswered and cut replies decide nothing",
         {PingRule()},
         Script()
             .listing(0s, 170s, With(kThree, {kSlow}))
             .silent(180s, 200s)
             .cut(210s, 300s, With(kThree, {kSlow})),
         ""},
        {"the console drops the service inside a grace: the kick comes on the first whole "
         "poll after it, once",
         {PingRule()},
         Script()
             .listing(0s, 180s, With(kThree, {kSlow}))
             .silent(190s, 260s)
             .listing(270s, 400s, With(kThree, {kSlow})),
         "warn Wolny@180, kick Wolny@270"},
        {"two rules on one player in one poll make one action; the other waits a poll",
         {PingRule(), Written("loud", {.trigger = Trigger::EveryPoll}, {PingAbove(250, 180s)},
                              {Does(Step::Kind::Announce, "{nick}: ping {ping}")})},
         Script().listing(0s, 300s, With(kThree, {kSlow})),
         "warn Wolny@180, announce Wolny@190, kick Wolny@240"},
        {"a clock put back at the restart's time: the warnings and the restart once",
         {RestartRule(2, 30, Mode::DryRun)},
         Script().listing(0s, 7200s, {}),
         "would announce@1200, would announce@1500, would announce@1740, would hook@1800",
         {},
         // 12:00 UTC is 02:00 local; at 13:00 UTC (03:00) the clock goes back to 02:00.
         ClockPutBackAt(kStart + 1h, -10h)},
        {"an address shared by players of several nicks: evasion only tells",
         {EvasionRule(EvasionPreset::Then::Kick)},
         Script().listing(0s, 300s, With(kThree, {{5, "Nowy", 80}})),
         "tell Nowy@60",
         [](FakeFacts& facts) {
             // Nowy sits on a banned address, but four nicks were seen there, so the ban may
             // concern someone else. The rule is set to kick, and still only a notice is expected.
             facts.addresses = {{"Nowy", "10.0.0.9"}};
             facts.addressBans = {
                 {"10.0.0.9", {.banId = 7, .nick = "Stary", .address = "10.0.0.9"}}};
             facts.nicksAt = {{"10.0.0.9", 4}};
         }},
        {"a player seen for less than a minute",
         {NamesRule({"cheat"})},
         Script()
             .listing(0s, 100s, kThree)
             .listing(110s, 160s, With(kThree, {slowCheat}))
             .listing(170s, 400s, kThree),
         ""},
        {"a ping that falls back below inside the grace: the warning lapses",
         {PingRule()},
         Script()
             .listing(0s, 180s, With(kThree, {kSlow}))
             .listing(190s, 400s, With(kThree, {{4, "Wolny", 100}})),
         "warn Wolny@180"},
        {"a warned player who leaves and comes back is warned afresh, not kicked on sight",
         {PingRule()},
         Script()
             .listing(0s, 200s, With(kThree, {kSlow}))
             .listing(210s, 230s, kThree)
             .listing(240s, 400s, With(kThree, {kSlow})),
         "warn Wolny@180, warn Wolny@240, kick Wolny@300"},
        {"two players listed under one number: a kick's number check could not tell them apart",
         {NamesRule({"cheat"}), PingRule()},
         Script().listing(0s, 400s, {kAlfa, kBeta, {99, "cheat", 400}, {99, "Gracz", 80}}),
         ""},
        {"a ping at the bound is not above it",
         {PingRule()},
         Script().listing(0s, 400s, With(kThree, {{4, "Wolny", 250}})),
         ""},
        {"the banned player under his own nick is no evasion",
         {EvasionRule(EvasionPreset::Then::Kick)},
         Script().listing(0s, 300s, With(kThree, {{5, "Stary", 80}})),
         "",
         [](FakeFacts& facts) {
             // The ban's nick equals the player's own. With one nick on the address, sharing
             // cannot be what holds the kick back.
             facts.addresses = {{"Stary", "10.0.0.9"}};
             facts.addressBans = {
                 {"10.0.0.9", {.banId = 7, .nick = "Stary", .address = "10.0.0.9"}}};
             facts.nicksAt = {{"10.0.0.9", 1}};
         }},
    });
}

// --- The cases in which a rule must act, each once.

TEST(RuleEngine, ActsOnceWhereARuleMust) {
    // Eight quick players: three from kThree and five at 60 ms. With the seven slow ones below
    // they make fifteen, so the slow ones stay fewer than half.
    std::vector<Seat> busy = kThree;
    for (int i = 0; i < 5; ++i) {
        busy.push_back({10 + i, "Gracz" + IntToText(i), 60});
    }
    // Seven, so that the kicks run past the guard. All are due at 240, but one goes every 30 s:
    // 240, 270, 300, 330 and 360. The sixth, at 390, pauses the rules for 600 s instead; they
    // resume at 990, where S6 is kicked, and S7 follows at 1020.
    std::vector<Seat> slowOnes;
    for (int i = 0; i < 7; ++i) {
        slowOnes.push_back({20 + i, "S" + IntToText(i + 1), 400});
    }
    Script toggling;
    // Adds one poll per call, empty for even i and with Alfa for odd i, so the condition of at
    // least one player turns true afresh at 10, 30, 50 and 70. The first three run the hook, the
    // fourth stops the rule and tells, and the polls up to 390 add nothing.
    for (int i = 0; i < 40; ++i) {
        toggling.listing(Seconds{10 * i}, Seconds{10 * i},
                         i % 2 == 0 ? std::vector<Seat>{} : std::vector{kAlfa});
    }
    // An every-poll rule acts once while its condition keeps holding, which is why this one is
    // paired with the toggling script; a steady player list would run the hook once.
    Rule hooking = Written("hooking", {.trigger = Trigger::EveryPoll},
                           {{.kind = Condition::Kind::PlayersAtLeast, .value = 1}},
                           {{.kind = Step::Kind::Hook, .argv = {"/bin/true"}}});
    // Above 300 ms over 60 s gives the warning at 60 and, after 30 s of grace, the kick at 90. The
    // Tell step waits behind the kick and comes in the same poll.
    Rule warnKick =
        Written("warnkick", {.trigger = Trigger::EveryPoll}, {PingAbove(300, 60s)},
                {{.kind = Step::Kind::WarnAndKick, .text = "{nick}: ping {ping}", .grace = 30s},
                 Does(Step::Kind::Tell, "wyrzucony {nick}")});
    Rule shortPostpone = RestartRule(12, 30);
    // Due at 1800 with five players against the two allowed, the restart waits at most 600 s and
    // runs at 2400. The first poll more than 120 s after that is 2530, where the missing return is
    // told.
    shortPostpone.restart.maxPostpone = 600s;
    const auto fivePlayers = With(kThree, {{5, "Delta", 70}, {6, "Echo", 70}});

    RunTable({
        {"a ping that stays high: warned, kicked after the grace; the others stay",
         {PingRule()},
         Script().listing(0s, 400s, With(kThree, {kSlow})),
         "warn Wolny@180, kick Wolny@240"},
        {"the same rule as a dry run tells the same decisions",
         {PingRule(Mode::DryRun)},
         Script().listing(0s, 400s, With(kThree, {kSlow})),
         "would warn Wolny@180, would kick Wolny@240"},
        {"a listed word in the nick, in capitals with a Polish letter",
         {NamesRule({"hack"})},
         Script().listing(0s, 400s, With(kThree, {{5, PL("xX_HĄCK_Xx"), 80}})),
         "warn xX_HĄCK_Xx@60, kick xX_HĄCK_Xx@150"},
        {"a new nick from a banned address: told once, however long he stays",
         {EvasionRule(EvasionPreset::Then::Notify)},
         Script().listing(0s, 400s, With(kThree, {{5, "Nowy", 80}})),
         "tell Nowy@60",
         [](FakeFacts& facts) {
             facts.addresses = {{"Nowy", "10.0.0.9"}};
             facts.addressBans = {
                 {"10.0.0.9", {.banId = 7, .nick = "Stary", .address = "10.0.0.9"}}};
             facts.nicksAt = {{"10.0.0.9", 2}};
         }},
        {"an alias of a banned nick on an address of his own: kicked",
         {EvasionRule(EvasionPreset::Then::Kick)},
         Script().listing(0s, 400s, With(kThree, {{5, "Nowy", 80}})),
         "kick Nowy@60",
         [](FakeFacts& facts) {
             // No ban lies on the address itself here; only the alias table leads to the banned
             // nick, so that path alone must bring the kick.
             facts.addresses = {{"Nowy", "10.0.0.7"}};
             facts.aliasBans = {{"Nowy", {.banId = 9, .nick = "Stary", .address = "10.0.0.7"}}};
             facts.nicksAt = {{"10.0.0.7", 2}};
         }},
        {"a restart with few players: warned at each offset, run at its time, the maps put back "
         "once the server is back",
         {RestartRule(12, 30)},
         Script().listing(0s, 1800s, {kAlfa}).silent(1810s, 1830s).listing(1840s, 1900s, {kAlfa}),
         "announce@1200, announce@1500, announce@1740, hook@1800, putback@1840"},
        {"a restart waits for the round's end (the time left jumps up)",
         {RestartRule(12, 30)},
         Script()
             .listing(0s, 2390s, fivePlayers, "Timberland", "05:00")
             .listing(2400s, 2500s, fivePlayers, "Timberland", "20:00"),
         "announce@1200, announce@1500, announce@1740, hook@2400"},
        {"a restart waits for the rounds won to change",
         {RestartRule(12, 30)},
         [&] {
             Script script;
             script.listing(0s, 2000s, fivePlayers);
             script.listing(2010s, 2100s, fivePlayers);
             // The listing call cannot set rounds won, so the polls are changed afterwards. 2010
             // to 2100 makes ten polls, and exactly these get one round won; the restart stops
             // waiting at the first of them.
             for (std::size_t i = script.polls.size() - 10; i < script.polls.size(); ++i) {
                 script.polls[i].roundsIgi = 1;
             }
             return script;
         }(),
         "announce@1200, announce@1500, announce@1740, hook@2010"},
        {"a restart postponed no longer than max_postpone; not back in 120 s is told",
         {shortPostpone},
         Script().listing(0s, 2600s, fivePlayers),
         "announce@1200, announce@1500, announce@1740, hook@2400, tell@2530"},
        {"a player joins: greeted once, after his first minute",
         {Written("hello", {.trigger = Trigger::PlayerJoins}, {},
                  {Does(Step::Kind::Announce, "Witaj {nick}")})},
         Script().listing(0s, 300s, {kAlfa, kBeta}),
         "announce Alfa@60, announce Beta@60"},
        {"a nick pattern kicks once",
         {Written("bots", {.trigger = Trigger::EveryPoll},
                  {{.kind = Condition::Kind::NickMatches, .pattern = "*bot*"}},
                  {Does(Step::Kind::Kick)})},
         Script().listing(0s, 300s, With(kThree, {{5, "RoBoT_1", 80}})),
         "kick RoBoT_1@60"},
        {"warn then kick, and the step after the kick",
         {warnKick},
         Script().listing(0s, 300s, With(kThree, {kSlow})),
         "warn Wolny@60, kick Wolny@90, tell Wolny@90"},
        {"the player count rises above a number; the map changes (told after its minute)",
         {Written("full", {.trigger = Trigger::PlayersAbove, .count = 3}, {},
                  {Does(Step::Kind::Command, "sv gotonext")}),
          Written("map", {.trigger = Trigger::MapChanges}, {},
                  {Does(Step::Kind::Tell, "mapa {map}")})},
         Script()
             .listing(0s, 100s, kThree)
             .listing(110s, 140s, With(kThree, {kSlow}))
             .listing(150s, 300s, With(kThree, {kSlow}), "Sandstorm"),
         "command@110, tell@210"},
        {"a time of day, once",
         {Written("noon", {.trigger = Trigger::TimeOfDay, .at = {12 * 60 + 5}}, {},
                  {Does(Step::Kind::Tell, "pora")})},
         Script().listing(0s, 900s, kThree),
         "tell@300"},
        {"the server goes down and comes back",
         {Written("down", {.trigger = Trigger::ServerDown}, {}, {Does(Step::Kind::Tell, "padł")}),
          Written("back", {.trigger = Trigger::ServerBack}, {},
                  {Does(Step::Kind::Tell, "wrócił")})},
         Script().listing(0s, 50s, kThree).silent(60s, 80s).listing(90s, 120s, kThree),
         "tell@60, tell@90"},
        {"the server comes back on another map: told once the map's first minute has passed",
         {Written("back", {.trigger = Trigger::ServerBack}, {},
                  {Does(Step::Kind::Tell, "wrócił")})},
         Script().listing(0s, 50s, kThree).silent(60s, 80s).listing(90s, 300s, kThree, "Sandstorm"),
         "tell@150"},
        {"a time of day inside the minute after a map change comes when the minute ends",
         {Written("noon", {.trigger = Trigger::TimeOfDay, .at = {12 * 60 + 5}}, {},
                  {Does(Step::Kind::Tell, "pora")})},
         Script().listing(0s, 290s, kThree).listing(300s, 900s, kThree, "Sandstorm"),
         "tell@360"},
        {"a player stays himself while another is listed under his number for a while",
         {NamesRule({"cheat"})},
         Script()
             .listing(0s, 90s, {kAlfa, {99, "cheat", 80}})
             .listing(100s, 140s, {{99, "Nowy", 80}, kAlfa, {99, "cheat", 80}})
             .listing(150s, 300s, {kAlfa, {99, "cheat", 80}}),
         "warn cheat@60, kick cheat@150"},
        {"a player gone for under 10 minutes is remembered: back, no first minute again",
         {NamesRule({"cheat"})},
         Script()
             .listing(0s, 70s, With(kThree, {{5, "cheat", 80}}))
             .listing(80s, 290s, kThree)
             .listing(300s, 330s, With(kThree, {{5, "cheat", 80}})),
         "warn cheat@60, warn cheat@300"},
        {"a player gone for over 10 minutes is forgotten: back, he has his first minute again",
         {NamesRule({"cheat"})},
         Script()
             .listing(0s, 70s, With(kThree, {{5, "cheat", 80}}))
             .listing(80s, 690s, kThree)
             .listing(700s, 800s, With(kThree, {{5, "cheat", 80}})),
         "warn cheat@60, warn cheat@760"},
        {"kicks one in 30 s; the sixth in 10 minutes pauses the rules, which resume after",
         {PingRule()},
         Script().listing(0s, 1100s, With(busy, slowOnes)),
         "warn S1@180, warn S2@180, warn S3@180, warn S4@180, warn S5@180, warn S6@180, "
         "warn S7@180, kick S1@240, kick S2@270, kick S3@300, kick S4@330, kick S5@360, "
         "pause@390, resume@990, kick S6@990, kick S7@1020"},
        {"a dry run counts for the kick guard as the enforced rule would",
         {PingRule(Mode::DryRun)},
         Script().listing(0s, 1100s, With(busy, slowOnes)),
         "would warn S1@180, would warn S2@180, would warn S3@180, would warn S4@180, "
         "would warn S5@180, would warn S6@180, would warn S7@180, would kick S1@240, "
         "would kick S2@270, would kick S3@300, would kick S4@330, would kick S5@360, "
         "would pause@390, would resume@990, would kick S6@990, would kick S7@1020"},
        {"a hook runs at most three times an hour, then its rule stops and tells",
         {hooking},
         toggling,
         "hook@10, hook@30, hook@50, tell@70"},
    });
}

// --- Every trigger, condition and step of a rule written out.

TEST(RuleEngine, WrittenRulesReadEveryTriggerAndCondition) {
    // The text uses only placeholders about the server, so it also works for triggers that concern
    // no player.
    const auto tell = [](Trigger trigger, std::vector<Condition> conditions, int count = 0) {
        return Written("w", {.trigger = trigger, .count = count}, std::move(conditions),
                       {Does(Step::Kind::Tell, "{players} {map}")});
    };
    const auto onPlayer = [](std::vector<Condition> conditions, Step step) {
        return Written("p", {.trigger = Trigger::EveryPoll}, std::move(conditions), {step});
    };
    Script roundsWon;
    roundsWon.listing(0s, 100s, kThree).listing(110s, 200s, kThree);
    // Index 11 is the poll at 110, since 0 to 100 fills eleven polls. The count goes from its
    // default to 1 there and stays, so the round ends once.
    for (std::size_t i = 11; i < roundsWon.polls.size(); ++i) {
        roundsWon.polls[i].roundsConsp = 1;
    }
    Script risingPing;
    // The ping is 100 ms up to 120 and 400 ms from 130. A rise of 200 over 60 s is expected to
    // show at 170, so a first high reading alone does not set the rule off.
    risingPing.listing(0s, 120s, With(kThree, {{4, "Wolny", 100}}))
        .listing(130s, 400s, With(kThree, {kSlow}));
    // Serves two cases: the address condition finds ban 7 and the alias condition finds ban 8, and
    // each case asks for one of them.
    const auto banned = [](FakeFacts& facts) {
        facts.addresses = {{"Nowy", "10.0.0.9"}};
        facts.addressBans = {{"10.0.0.9", {.banId = 7, .nick = "Stary", .address = "10.0.0.9"}}};
        facts.aliasBans = {{"Nowy", {.banId = 8, .nick = "Stary", .address = "10.0.0.8"}}};
    };
    const auto withNowy = With(kThree, {{5, "Nowy", 80}});
    // Local time 12:30 later than UTC: 12:00 UTC is 00:30 local, the next day.
    const LocalClock past = [](WallTime at) {
        using namespace std::chrono;
        // 12:00 UTC plus 12 h 30 min lands on 00:30 of 5 January, so date and time of day must
        // both come from the shifted time; a day taken from the unshifted time would be one
        // behind.
        const auto shifted = floor<seconds>(at + 12h + 30min);
        const auto day = floor<days>(shifted);
        const year_month_day date(day);
        const auto inDay = (shifted - day).count();
        return CivilTime{.year = static_cast<int>(date.year()),
                         .month = static_cast<int>(static_cast<unsigned>(date.month())),
                         .day = static_cast<int>(static_cast<unsigned>(date.day())),
                         .minutes = static_cast<int>(inDay / 60),
                         .seconds = static_cast<int>(inDay % 60)};
    };
    // The start, 1380, is greater than the end, 60, so the span crosses midnight. The first poll,
    // at 00:30 local, is minute 30 and therefore inside.
    const Condition between23and1{
        .kind = Condition::Kind::TimeBetween, .from = {23 * 60}, .until = {60}};
    // Each offset follows from its script. Redstone does not match the map pattern, and Sandstorm
    // does from 210 on, so the notice comes a minute later, at 270. "04:59" is 299 s, under 300,
    // so that rule tells at 60 and stays quiet while the condition holds. 12:03 is offset 180.
    // When the server goes down there is nobody to test, so even the pattern * holds for no
    // player.
    RunTable({
        {"the player count falls below a number",
         {tell(Trigger::PlayersBelow, {}, 2)},
         Script().listing(0s, 50s, kThree).listing(60s, 100s, {kAlfa}),
         "tell@60"},
        {"the round ends: the rounds won change",
         {tell(Trigger::RoundEnds, {})},
         roundsWon,
         "tell@110"},
        {"the map changes to one that matches",
         {tell(Trigger::MapChanges, {{.kind = Condition::Kind::MapIs, .pattern = "sand*"}})},
         Script()
             .listing(0s, 50s, kThree)
             .listing(60s, 200s, kThree, "Redstone")
             .listing(210s, 400s, kThree, "Sandstorm"),
         "tell@270"},
        {"the time left falls below, once while it stays below",
         {tell(Trigger::EveryPoll, {{.kind = Condition::Kind::TimeLeftBelow, .span = 300s}})},
         Script()
             .listing(0s, 50s, kThree, "Timberland", "06:00")
             .listing(60s, 200s, kThree, "Timberland", "04:59"),
         "tell@60"},
        {"between two times of day",
         {tell(Trigger::EveryPoll, {{.kind = Condition::Kind::TimeBetween,
                                     .from = {12 * 60 + 3},
                                     .until = {12 * 60 + 5}}})},
         Script().listing(0s, 600s, kThree),
         "tell@180"},
        {"between two times of day across midnight",
         {tell(Trigger::EveryPoll, {between23and1})},
         Script().listing(0s, 100s, kThree),
         "tell@0",
         {},
         past},
        {"at least and at most so many players",
         {tell(Trigger::EveryPoll, {{.kind = Condition::Kind::PlayersAtLeast, .value = 2},
                                    {.kind = Condition::Kind::PlayersAtMost, .value = 3}})},
         Script().listing(0s, 50s, With(kThree, {kSlow})).listing(60s, 100s, kThree),
         "tell@60"},
        {"the server going down: a condition about a player holds for nobody",
         {tell(Trigger::ServerDown, {{.kind = Condition::Kind::NickMatches, .pattern = "*"}})},
         Script().listing(0s, 100s, kThree).silent(110s, 150s),
         ""},
        {"a player's ping rising by so much",
         {onPlayer({{.kind = Condition::Kind::PingRisingBy, .value = 200, .span = 60s}},
                   Does(Step::Kind::Tell, "{nick} {ping}"))},
         risingPing,
         "tell Wolny@170"},
        {"a banned address: banned for a time",
         {onPlayer({{.kind = Condition::Kind::AddressBanned}},
                   {.kind = Step::Kind::Ban, .banFor = 7200s})},
         Script().listing(0s, 200s, withNowy),
         "ban Nowy@60",
         banned},
        {"an alias of a banned nick: a map command",
         {onPlayer({{.kind = Condition::Kind::AliasOfBanned}},
                   Does(Step::Kind::MapCommand, "sv restartmap"))},
         Script().listing(0s, 200s, withNowy),
         "command Nowy@60",
         banned},
    });
}

// --- What the decisions hold.

TEST(RuleEngine, DecisionsHoldTheirFacts) {
    FakeFacts facts;
    facts.addresses = {{"Nowy", "10.0.0.9"}};
    facts.addressBans = {{"10.0.0.9", {.banId = 7, .nick = "Stary", .address = "10.0.0.9"}}};
    facts.nicksAt = {{"10.0.0.9", 2}};
    std::vector<std::string> lines;
    // Collects both runs into one list, in the order of the calls. The server name in a line comes
    // from this argument, not from the one the engine was given, hence Serwer 1 here and Serwer in
    // Decide.
    const auto add = [&lines](const Outcome& outcome) {
        for (const Decision& decision : outcome.decisions) {
            lines.push_back(DecisionLine(decision, "Serwer 1"));
        }
    };
    // The three rules hit three different players, so none has to wait a poll for another. LOS
    // matches the listed word although it is in capitals and lacks the Polish letters. Names and
    // evasion act at 60, the names kick comes at 60 + 90 = 150, and ping follows at 180 and 240.
    add(Decide({PingRule(), NamesRule({PL("łoś")}), EvasionRule(EvasionPreset::Then::Notify)},
               facts,
               Script().listing(0s, 300s, With(kThree, {kSlow, {5, "Nowy", 80}, {6, "LOS", 80}}))));
    // Starts at 12:19:50, one poll before the first warning is due, and ends with the poll at
    // 12:30:00 that decides the restart.
    add(Decide({RestartRule(12, 30, Mode::DryRun)}, facts,
               Script().listing(1190s, 1800s, {kAlfa})));
    // Whole lines are compared, so wording, reasons, time format and order are all fixed here; a
    // change to the text of a decision has to be repeated in this list. The two lines of 12:01:00
    // follow the order of the rules.
    const std::vector<std::string> expected = {
        "2027-01-04T12:01:00Z Serwer 1 names LOS(#6): warn \"LOS: zmień nick, inaczej "
        "wyrzucenie za 90 s\" (słowo „łoś” w nicku)",
        "2027-01-04T12:01:00Z Serwer 1 evasion Nowy(#5): tell \"Nowy (#5) może omijać ban #7 "
        "(Stary).\" (adres 10.0.0.9 zbanowany (ban #7, nick Stary))",
        "2027-01-04T12:02:30Z Serwer 1 names LOS(#6): kick (słowo „łoś” w nicku)",
        "2027-01-04T12:03:00Z Serwer 1 ping Wolny(#4): warn \"Wolny: za wysoki ping (400 ms), "
        "wyrzucenie za 1 min\" (średnio 400 ms z 3 min, teraz 400 ms; ostatnie odczyty: 400 "
        "400 400 400 400 400)",
        "2027-01-04T12:04:00Z Serwer 1 ping Wolny(#4): kick (średnio 400 ms z 3 min, teraz 400 "
        "ms; ostatnie odczyty: 400 400 400 400 400 400)",
        "2027-01-04T12:20:00Z Serwer 1 restart: would announce \"Restart serwera za 10 min\" "
        "(restart o 12:30)",
        "2027-01-04T12:25:00Z Serwer 1 restart: would announce \"Restart serwera za 5 min\" "
        "(restart o 12:30)",
        "2027-01-04T12:29:00Z Serwer 1 restart: would announce \"Restart serwera za 1 min\" "
        "(restart o 12:30)",
        "2027-01-04T12:30:00Z Serwer 1 restart: would run /usr/local/bin/restart-igi2 127.0.0.1 "
        "26001 (at most 5 min) (graczy: 1 (najwyżej 2))",
    };
    EXPECT_EQ(lines, expected);
}

TEST(RuleEngine, AnnouncementsKeepTheGreetingsRules) {
    FakeFacts facts;
    // The quote separates a from b, so a stands as a word of its own and the rule fires. The nick
    // has 4 + 200 = 204 characters, more than the 120 that the whole text may have.
    const Text nick = Text("a\"b\x01") + Text(200, 'x');
    const auto outcome =
        Decide({NamesRule({"a"})}, facts, Script().listing(0s, 70s, With(kThree, {{5, nick, 80}})));
    // Stops the test when there is no warning, since front on an empty list is undefined. Taking
    // substr from 0 is valid even on an empty summary.
    ASSERT_EQ(outcome.summary.substr(0, 5), "warn ");
    const Text& text = outcome.decisions.front().text;
    EXPECT_EQ(text.find('"'), Text::npos);
    EXPECT_EQ(text.find('\x01'), Text::npos);
    EXPECT_LE(text.size(), 120u);
    // The quote becomes an apostrophe and the control character a space: both are replaced, not
    // dropped.
    EXPECT_EQ(text.substr(0, 4), "a'b ");
}

TEST(RuleEngine, DecidesTheSameFromTheSamePolls) {
    // The back-test replays the journal through a new engine: the same
    // polls must give the same lines, byte for byte.
    FakeFacts facts;
    Script script;
    // Passes through warnings, silence and a change of nick under number 4, so the comparison also
    // covers state carried from poll to poll.
    script.listing(0s, 600s, With(kThree, {kSlow, {5, "cheat", 80}}))
        .silent(610s, 650s)
        .listing(660s, 900s, With(kThree, {{4, "Nowy", 500}}));
    const std::vector<Rule> rules = {PingRule(Mode::DryRun), NamesRule({"cheat"})};
    const auto first = Decide(rules, facts, script);
    const auto second = Decide(rules, facts, script);
    // Two empty lists would also be equal, so without this the test could pass while proving
    // nothing. The size check after it keeps the indexing below inside the second list.
    ASSERT_FALSE(first.decisions.empty());
    ASSERT_EQ(first.decisions.size(), second.decisions.size());
    for (std::size_t i = 0; i < first.decisions.size(); ++i) {
        EXPECT_EQ(DecisionLine(first.decisions[i], "S"), DecisionLine(second.decisions[i], "S"));
    }
}

TEST(RuleEngine, KeepsOnlyTheRulesForItsServer) {
    FakeFacts facts;
    Rule other = PingRule();
    // Lists neither the name nor the address of the engine's server, so with all switched off this
    // rule must be left out.
    other.servers = {.all = false, .names = {"Inny", "10.1.1.1:26001"}};
    Rule byAddress = NamesRule({"x"});
    // Fits by host and port alone; the server's name, Serwer, is not in the list. Together with
    // the rule above it shows that one foreign rule does not empty the whole set.
    byAddress.servers = {.all = false, .names = {"127.0.0.1:26001"}};
    const RuleSet justOther{{other}};
    const RuleSet both{{other, byAddress}};
    const RuleEngine::Setup setup{.rules = justOther,
                                  .serverName = "Serwer",
                                  .hostPort = "127.0.0.1:26001",
                                  .facts = facts,
                                  .local = {}};
    EXPECT_TRUE(RuleEngine(setup).empty());
    EXPECT_FALSE(RuleEngine({.rules = both,
                             .serverName = "Serwer",
                             .hostPort = "127.0.0.1:26001",
                             .facts = facts,
                             .local = {}})
                     .empty());
}

}  // namespace
