// Arbitrary bytes as a rules file: the reader never crashes, refuses a file
// always with a message and a line the file has, and what it takes is whole
// and within its bounds, as RuleSpec.h promises the engine: a name on each
// rule and no name twice, the durations inside their ranges, every kick or
// ban about a player, every announced text one the server can be sent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "rules/RulesFile.h"

namespace {

using rules::Condition;
using rules::Rule;
using rules::Seconds;
using rules::Step;

// Aborting ends the process in every build, unlike assert, which NDEBUG removes, so the fuzzer
// reports the input that broke a promise.
void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// The cast matters where char is signed: byte 0xC4 would be -60 there and count as a control
// character, so any non-ASCII text would fail. Tabs and line breaks do fail, being below 32.
bool Sendable(const Text& text) {
    return !text.empty() && text.size() <= rules::kMostAnnouncementBytes &&
           std::none_of(text.begin(), text.end(),
                        [](char c) { return c == '"' || static_cast<unsigned char>(c) < 32; });
}

void CheckRule(const Rule& rule) {
    Check(!rule.name.empty() && rule.line > 0);
    // A rule either covers all servers or names at least one; both at once, or neither, aborts.
    Check(rule.servers.all == rule.servers.names.empty());
    switch (rule.preset) {
        case Rule::Preset::Ping:
            Check(rule.ping.maxPing > 0 && rule.ping.over > Seconds{0} &&
                  rule.ping.grace > Seconds{0});
            break;
        case Rule::Preset::Names:
            Check(!rule.names.words.empty() && rule.names.grace > Seconds{0});
            for (const Text& word : rule.names.words) {
                Check(!word.empty() && word.bytes().find(' ') == std::string::npos);
            }
            break;
        case Rule::Preset::Restart:
            // The time is a minute of the day, 0 to 1439; 24:00 would be 1440 and fails.
            Check(!rule.restart.hook.empty() && rule.restart.at.minutes >= 0 &&
                  rule.restart.at.minutes < 24 * 60);
            // Sorted when read backwards means the warnings run from largest to smallest: 600,
            // 300, 60 passes, 60, 300 aborts. Equal neighbours and an empty list pass.
            Check(std::is_sorted(rule.restart.warn.rbegin(), rule.restart.warn.rend()));
            break;
        case Rule::Preset::Evasion:
            break;
        case Rule::Preset::None: {
            Check(!rule.steps.empty());
            // One source of a player is enough: the join trigger itself, or a single condition
            // about a player among any others.
            const bool aboutAPlayer =
                rule.when.trigger == rules::Trigger::PlayerJoins ||
                std::any_of(rule.conditions.begin(), rule.conditions.end(),
                            [](const Condition& c) { return rules::IsAboutAPlayer(c.kind); });
            for (const Step& step : rule.steps) {
                const bool punishes = step.kind == Step::Kind::Kick ||
                                      step.kind == Step::Kind::WarnAndKick ||
                                      step.kind == Step::Kind::Ban;
                // An implication: steps that punish nobody pass whatever the rule is about.
                Check(!punishes || aboutAPlayer);
                if (step.kind == Step::Kind::Ban) {
                    // Zero is refused and the upper end is included: 30 days, 2592000 s, passes.
                    Check(step.banFor > Seconds{0} && step.banFor <= Seconds{30 * 86400});
                }
                if (step.kind == Step::Kind::Announce || step.kind == Step::Kind::WarnAndKick) {
                    Check(Sendable(step.text));
                    // This holds for a plain announcement too, not just for a warning before a
                    // kick.
                    Check(step.grace > Seconds{0});
                }
                if (step.kind == Step::Kind::Hook) {
                    Check(!step.argv.empty() && step.hookTimeLimit > Seconds{0});
                }
            }
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const rules::RulesOutcome outcome = rules::ParseRules(text, "rules.toml");
    if (const auto* error = std::get_if<rules::RulesError>(&outcome)) {
        const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
        Check(!error->message.empty() && error->line >= 1 && error->line <= lines);
        return 0;
    }
    const auto& set = std::get<rules::RuleSet>(outcome);
    for (std::size_t i = 0; i < set.rules.size(); ++i) {
        CheckRule(set.rules[i]);
        // Comparing with earlier rules only meets each pair once and never a rule with itself.
        for (std::size_t j = 0; j < i; ++j) {
            Check(set.rules[i].name != set.rules[j].name);
        }
    }
    return 0;
}
