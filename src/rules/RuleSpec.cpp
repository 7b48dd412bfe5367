/*
 * Sorts rules and conditions by kind alone: whether a condition concerns one player, and whether a
 * rule may kick or ban, whatever its mode.
 */
#include "rules/RuleSpec.h"

namespace rules {

bool IsAboutAPlayer(Condition::Kind kind) {
    switch (kind) {
        case Condition::Kind::PingAverageAbove:
        case Condition::Kind::PingRisingBy:
        case Condition::Kind::NickMatches:
        case Condition::Kind::AddressBanned:
        case Condition::Kind::AliasOfBanned:
            return true;
        case Condition::Kind::PlayersAtLeast:
        case Condition::Kind::PlayersAtMost:
        case Condition::Kind::TimeLeftBelow:
        case Condition::Kind::MapIs:
        case Condition::Kind::TimeBetween:
            return false;
    }
    // With no default above, compilers that check enum switches can flag an unlisted kind; at run
    // time it counts as not about a player.
    return false;
}

bool Rule::punishes() const {
    switch (preset) {
        case Preset::Ping:
        case Preset::Names:
            return true;
        case Preset::Evasion:
            return evasion.then == EvasionPreset::Then::Kick;
        case Preset::Restart:
            return false;
        case Preset::None:
            break;
    }
    // Only Preset::None gets here. One punishing step is enough: Announce then Ban gives true,
    // Tell then Hook false.
    for (const Step& step : steps) {
        if (step.kind == Step::Kind::WarnAndKick || step.kind == Step::Kind::Kick ||
            step.kind == Step::Kind::Ban) {
            return true;
        }
    }
    return false;
}

}  // namespace rules
