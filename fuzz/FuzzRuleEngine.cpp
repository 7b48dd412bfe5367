// Whatever a server answers, poll after poll, through the reading the rules
// take a poll with and the engine with a rule of every kind: no crash, and
// the guards hold whatever the replies say. In each poll the decisions about
// one player come from one rule, at most one player is kicked or banned, and
// no two polls with a kick or ban come less than 30 s apart.
//
// The input is the polls, the pieces between 0x1E bytes: a piece's first
// byte is the seconds since the poll before, the rest the reply (none: the
// poll got no answer).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "base/IntegerText.h"
#include "rules/RuleEngine.h"

namespace {

using namespace rules;
using namespace std::chrono_literals;

constexpr char kPieceEnd = '\x1e';

// A register whose answers follow from the nick alone: some are exempt, some
// come from a banned address, some share theirs.
class MadeUpRegister : public RegisterFacts {
public:
    bool exempt(const Text& nick, const std::optional<Text>&) const override {
        return nick.size() % 7 == 3;
    }
    std::optional<Text> addressOf(const Text& nick, WallTime) const override {
        if (nick.size() % 5 == 0) {
            return std::nullopt;
        }
        return "10.0.0." + IntToText(static_cast<std::int64_t>(nick.size() % 4));
    }
    std::optional<BanMatch> banOfAddress(const Text& address) const override {
        if (address.ends_with("1")) {
            return BanMatch{.banId = 1, .nick = "Stary", .address = address};
        }
        return std::nullopt;
    }
    std::optional<BanMatch> banOfAlias(const Text& nick,
                                       const std::optional<Text>&) const override {
        if (nick.size() % 3 == 0) {
            return BanMatch{.banId = 2, .nick = "Inny", .address = "10.0.0.9"};
        }
        return std::nullopt;
    }
    int nicksOfAddress(const Text& address) const override {
        return static_cast<int>(address.size() % 4);
    }
};

RuleSet EveryKind() {
    RuleSet set;
    const auto add = [&set](Rule rule) {
        rule.name = "r" + IntToText(static_cast<std::int64_t>(set.rules.size()));
        rule.mode = set.rules.size() % 2 == 0 ? Mode::Enforce : Mode::DryRun;
        set.rules.push_back(std::move(rule));
    };
    Rule ping;
    ping.preset = Rule::Preset::Ping;
    ping.ping = {.maxPing = 200, .over = 30s, .grace = 20s};
    add(ping);
    Rule names;
    names.preset = Rule::Preset::Names;
    names.names = {.words = {"a", "cheat", "x1"}, .grace = 20s};
    add(names);
    Rule evasion;
    evasion.preset = Rule::Preset::Evasion;
    evasion.evasion.then = EvasionPreset::Then::Kick;
    add(evasion);
    Rule restart;
    restart.preset = Rule::Preset::Restart;
    restart.restart.at = {12 * 60 + 5};
    restart.restart.maxPostpone = 120s;
    restart.restart.hook = {"/bin/restart", "{host}", "{port}"};
    restart.restart.maps = {"Timberland"};
    add(restart);
    const Trigger triggers[] = {
        Trigger::PlayerJoins,  Trigger::EveryPoll,  Trigger::PlayersAbove,
        Trigger::PlayersBelow, Trigger::MapChanges, Trigger::RoundEnds,
        Trigger::TimeOfDay,    Trigger::ServerDown, Trigger::ServerBack,
    };
    for (const Trigger trigger : triggers) {
        Rule written;
        written.when = {.trigger = trigger, .count = 2, .at = {12 * 60 + 1}};
        if (trigger != Trigger::ServerDown) {
            written.conditions = {{.kind = Condition::Kind::NickMatches, .pattern = "*a*"}};
            if (set.rules.size() % 2 == 0) {
                written.conditions.push_back(
                    {.kind = Condition::Kind::PingRisingBy, .value = 50, .span = 20s});
                written.conditions.push_back(
                    {.kind = Condition::Kind::TimeLeftBelow, .span = 600s});
            }
            written.steps = {
                {.kind = Step::Kind::Announce, .text = "{nick} {ping} {map} {players}"},
                {.kind = Step::Kind::WarnAndKick, .text = "{nick}", .grace = 20s},
                {.kind = Step::Kind::Ban, .banFor = 60s},
                {.kind = Step::Kind::Hook, .argv = {"/bin/true"}},
            };
        } else {
            // Nothing about a player holds of a server that is down.
            written.conditions = {{.kind = Condition::Kind::NickMatches, .pattern = "*"}};
            written.steps = {{.kind = Step::Kind::Tell, .text = "down"},
                             {.kind = Step::Kind::Hook, .argv = {"/bin/true"}}};
        }
        add(written);
    }
    return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const RuleSet rules = EveryKind();
    const MadeUpRegister facts;
    RuleEngine engine({.rules = rules,
                       .serverName = "Serwer",
                       .hostPort = "127.0.0.1:26001",
                       .facts = facts,
                       .local = {}});
    WallTime at = std::chrono::sys_days{std::chrono::year{2027} / 1 / 4} + 12h;
    std::optional<WallTime> lastPunishment;
    std::size_t start = 0;
    while (start < size) {
        std::size_t end = start;
        while (end < size && data[end] != static_cast<std::uint8_t>(kPieceEnd)) {
            ++end;
        }
        at += Seconds{data[start]};
        const Text reply(reinterpret_cast<const char*>(data) + start + 1,
                         end > start ? end - start - 1 : 0);
        const Poll poll = reply.empty() ? Unanswered(at) : PollFromReply(at, reply);
        std::map<std::pair<int, Text>, Text> actedBy;
        std::optional<std::pair<int, Text>> punished;
        for (const Decision& decision : engine.poll(poll)) {
            (void)DecisionLine(decision, "Serwer");
            if (decision.player) {
                const auto [it, fresh] = actedBy.emplace(
                    std::pair(decision.player->number, decision.player->nick), decision.rule);
                if (!fresh && it->second != decision.rule) {
                    std::abort();  // two rules acted on one player in one poll
                }
            }
            if (decision.kind == DecisionKind::Kick || decision.kind == DecisionKind::Ban) {
                const auto who = std::pair(decision.player->number, decision.player->nick);
                if (punished && *punished != who) {
                    std::abort();  // two players kicked in one poll
                }
                if (!punished && lastPunishment && decision.at - *lastPunishment < 30s) {
                    std::abort();  // kicks closer than the guard allows
                }
                punished = who;
                lastPunishment = decision.at;
            }
        }
        start = end + 1;
    }
    return 0;
}
