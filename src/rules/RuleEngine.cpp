#include "rules/RuleEngine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include "base/IntegerText.h"
#include "base/Strings.h"
#include "base/Translation.h"
#include "base/UtcTime.h"
#include "rules/Words.h"

namespace rules {

namespace {

using std::chrono::duration_cast;

// The guards' numbers; none of them can be set.
constexpr Seconds kGuardMinute{60};  // after a map change, and a player's first
constexpr Seconds kPunishSpacing{30};
constexpr Seconds kPunishWindow{600};
constexpr std::size_t kMostPunishmentsInWindow = 5;
constexpr Seconds kHookWindow{3600};
// Lag: at least this many players, and more than half of those with a
// reading, above a ping rule's bound at once.
constexpr int kFewestLagging = 3;

// What is kept, so that weeks of polls take no more memory than one hour.
// A player's readings reach back as far as the longest span a rule asks
// for, and never more than kMostReadings of them (at a poll every second,
// four minutes); a player gone for kForgetAfter is forgotten, and at most
// kMostTracked are known at once (65 on the server, the rest recent leavers).
constexpr std::size_t kMostReadings = 256;
constexpr Seconds kForgetAfter{600};
constexpr std::size_t kMostTracked = 256;
constexpr std::size_t kDatesKept = 4;
constexpr std::size_t kWarningsKept = 64;

// What an announcement may hold, as the greetings: no double quote (it would
// end the announced text), no control character, and no longer than this.
constexpr std::size_t kLongestAnnouncement = 120;

constexpr std::int64_t kDaySeconds = 86400;

Text SpanText(Seconds span) {
    const std::int64_t n = span.count();
    if (n != 0 && n % 3600 == 0) {
        return IntToText(n / 3600) + " h";
    }
    if (n != 0 && n % 60 == 0) {
        return IntToText(n / 60) + " min";
    }
    return IntToText(n) + " s";
}

Text Announceable(const Text& text) {
    Text out;
    out.reserve(std::min(text.size(), kLongestAnnouncement));
    for (const char c : text) {
        if (out.size() == kLongestAnnouncement) {
            break;
        }
        if (c == '"') {
            out += '\'';
        } else if (static_cast<unsigned char>(c) < 32) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// "MM:SS" or "H:MM:SS", as the server sends its time left, in seconds.
std::optional<std::int64_t> TimeLeftSeconds(const Text& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t total = 0;
    std::int64_t part = 0;
    bool digits = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            part = part * 10 + (c - '0');
            digits = true;
            if (part > kDaySeconds) {
                return std::nullopt;
            }
        } else if (c == ':' && digits) {
            total = total * 60 + part;
            part = 0;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    return total * 60 + part;
}

// A local date as a day number (days since 1970-01-01), so that local times
// are one line of seconds: a clock put back goes back on it.
std::int64_t DayNumber(const CivilTime& time) {
    using namespace std::chrono;
    const year_month_day date{year{time.year}, month{static_cast<unsigned>(time.month)},
                              day{static_cast<unsigned>(time.day)}};
    return sys_days(date).time_since_epoch().count();
}

std::int64_t LocalSeconds(const CivilTime& time) {
    return DayNumber(time) * kDaySeconds + time.minutes * 60 + time.seconds;
}

CivilTime UtcCivil(WallTime at) {
    using namespace std::chrono;
    const auto secondsAt = floor<seconds>(at);
    const auto day = floor<days>(secondsAt);
    const year_month_day date(day);
    const std::int64_t inDay = (secondsAt - day).count();
    CivilTime civil;
    civil.year = static_cast<int>(date.year());
    civil.month = static_cast<int>(static_cast<unsigned>(date.month()));
    civil.day = static_cast<int>(static_cast<unsigned>(date.day()));
    civil.minutes = static_cast<int>(inDay / 60);
    civil.seconds = static_cast<int>(inDay % 60);
    return civil;
}

Text ClockText(int minutes) {
    const Text hours = IntToText(minutes / 60);
    const Text mins = IntToText(minutes % 60);
    return (hours.size() < 2 ? "0" + hours : hours) + ":" + (mins.size() < 2 ? "0" + mins : mins);
}

bool Remember(std::deque<std::int64_t>& kept, std::int64_t value, std::size_t most = kDatesKept) {
    if (std::find(kept.begin(), kept.end(), value) != kept.end()) {
        return false;
    }
    kept.push_back(value);
    if (kept.size() > most) {
        kept.pop_front();
    }
    return true;
}

bool IsPunishing(Step::Kind kind) {
    return kind == Step::Kind::WarnAndKick || kind == Step::Kind::Kick || kind == Step::Kind::Ban;
}

bool IsAboutPing(Condition::Kind kind) {
    return kind == Condition::Kind::PingAverageAbove || kind == Condition::Kind::PingRisingBy;
}

struct Reading {
    WallTime at;
    int ping = 0;
};

// One rule's hold on one player.
struct Mark {
    std::optional<WallTime> warnedAt{};  // warned; the kick follows after the grace
    std::size_t resumeStep = 0;          // the written-out rule's step after its warning
    bool held = false;                   // its conditions held at the last look (every poll)
    bool done = false;                   // acted on him, or looked once and for all
    // The names rule's word in his nick, looked for once: a player's nick
    // is his for good (another nick is another player).
    std::optional<std::optional<std::size_t>> word{};
};

struct Tracked {
    PolledPlayer polled{};  // as the last poll that listed him
    Text folded{};          // his nick, folded for words and patterns
    WallTime firstSeen{};
    WallTime lastSeen{};
    std::optional<WallTime> firstReading{};
    std::deque<Reading> readings{};
    bool present = false;  // listed by this poll
    bool acted = false;    // a rule acted on him in this poll
    // Another player of this poll has his number (a key without one reads
    // as 99): a kick's number check could not tell them apart.
    bool numberShared = false;
    // The register's facts, asked at most once a poll.
    bool asked = false;
    bool exempt = false;
    std::optional<Text> address{};
    std::vector<Mark> marks{};  // one per rule
    // His averages up to this poll, for each span a rule asked about.
    std::vector<std::pair<Seconds, std::optional<int>>> averages{};
};

// The restart under way, if any.
struct RestartRun {
    enum class Phase { Idle, Waiting, AfterHook };
    Phase phase = Phase::Idle;
    WallTime since{};
    bool sawDown = false;
    bool toldLate = false;
    Text mapBefore{};
    std::optional<std::int64_t> timeLeftBefore{};
};

struct RuleState {
    Rule rule{};
    bool perPlayer = false;
    std::vector<Text> foldedWords{};     // names
    std::vector<Text> foldedPatterns{};  // per condition
    bool held = false;                   // every poll, not about a player
    bool pending = false;                // its trigger came while it could not act
    std::deque<std::int64_t> firedDates{};
    std::deque<std::int64_t> warnedAt{};  // restart warnings made, as local seconds
    std::deque<WallTime> hooks{};
    bool stopped = false;
    RestartRun restart{};
};

bool ChosenFor(const ServerChoice& choice, const Text& name, const Text& hostPort) {
    if (choice.all) {
        return true;
    }
    return std::any_of(choice.names.begin(), choice.names.end(), [&](const Text& chosen) {
        return chosen == name || EqualsIgnoringAsciiCase(chosen, hostPort);
    });
}

}  // namespace

struct RuleEngine::Impl {
    Text serverName;
    Text host;
    Text port;
    const RegisterFacts& facts;
    LocalClock local;
    std::vector<RuleState> states;
    Seconds horizon{0};  // how far back readings are kept

    std::vector<Tracked> players;

    // What the lag guard found in this poll, for each bound and span asked.
    struct LagFound {
        int bound = 0;
        Seconds span{0};
        bool byRise = false;
        bool lagging = false;
    };
    std::vector<LagFound> lagFound;

    // What the last polls said.
    bool anyPoll = false;
    bool lastAnswered = false;
    std::optional<Text> lastMap;
    std::optional<std::int64_t> lastTimeLeft;
    int lastRoundsIgi = 0;
    int lastRoundsConsp = 0;
    std::optional<int> lastCount;
    std::optional<std::int64_t> lastLocal;  // of the last whole poll
    std::optional<WallTime> lastWhole;
    std::optional<WallTime> mapChangedAt;

    std::deque<WallTime> punishments;
    std::optional<WallTime> pausedUntil;
    bool pausedDry = false;  // paused by a dry run's kicks: it would have paused

    // The poll being decided.
    struct Now {
        const Poll& poll;
        CivilTime civil;
        std::int64_t local = 0;
        bool quiet = false;  // the minute after a map change
        bool roundEnded = false;
        bool serverBack = false;
        bool mapChanged = false;
        std::vector<Decision>& out;
        WallTime at() const { return poll.at; }
    };

    explicit Impl(const Setup& setup) : serverName(setup.serverName), facts(setup.facts) {
        const std::size_t colon = setup.hostPort.rfind(':');
        host = setup.hostPort.substr(0, colon);
        port = colon == Text::npos ? Text() : setup.hostPort.substr(colon + 1);
        local = setup.local ? setup.local : LocalClock(UtcCivil);
        for (const Rule& rule : setup.rules.rules) {
            if (!ChosenFor(rule.servers, setup.serverName, setup.hostPort)) {
                continue;
            }
            RuleState state{.rule = rule};
            state.perPlayer =
                rule.preset == Rule::Preset::None &&
                (rule.when.trigger == Trigger::PlayerJoins ||
                 std::any_of(rule.conditions.begin(), rule.conditions.end(),
                             [](const Condition& c) { return IsAboutAPlayer(c.kind); }));
            for (const Text& word : rule.names.words) {
                state.foldedWords.push_back(Folded(word));
            }
            for (const Condition& condition : rule.conditions) {
                state.foldedPatterns.push_back(Folded(condition.pattern));
                if (IsAboutPing(condition.kind)) {
                    const Seconds reach = condition.kind == Condition::Kind::PingRisingBy
                                              ? 2 * condition.span
                                              : condition.span;
                    horizon = std::max(horizon, reach);
                }
            }
            if (rule.preset == Rule::Preset::Ping) {
                horizon = std::max(horizon, rule.ping.over);
            }
            states.push_back(std::move(state));
        }
    }

    // --- Making decisions.

    Decision make(const Now& now, const RuleState& state, DecisionKind kind,
                  const Tracked* who) const {
        Decision decision;
        decision.at = now.at();
        decision.rule = state.rule.name;
        decision.kind = kind;
        decision.dryRun = state.rule.mode == Mode::DryRun;
        if (who != nullptr) {
            decision.player = who->polled;
        }
        return decision;
    }

    void say(Now& now, const RuleState& state, DecisionKind kind, Tracked* who, Text text,
             Text why) {
        Decision decision = make(now, state, kind, who);
        decision.text = std::move(text);
        decision.why = std::move(why);
        now.out.push_back(std::move(decision));
        if (who != nullptr) {
            who->acted = true;
        }
    }

    void askFacts(Tracked& player, WallTime at) {
        if (!player.asked) {
            player.address = facts.addressOf(player.polled.nick, at);
            player.exempt = facts.exempt(player.polled.nick, player.address);
            player.asked = true;
        }
    }

    bool pastMinute(const Tracked& player, const Now& now) const {
        return player.present && now.at() - player.firstSeen >= kGuardMinute;
    }

    // The guards about one player: listed now and for a minute, not after a
    // map change, no other rule acted on him in this poll, not exempt.
    bool mayActOn(Tracked& player, Now& now) {
        if (!pastMinute(player, now) || now.quiet || player.acted || player.numberShared) {
            return false;
        }
        askFacts(player, now.at());
        return !player.exempt;
    }

    bool paused() const { return pausedUntil.has_value(); }

    // The kick-and-ban guard: one in kPunishSpacing, and at most
    // kMostPunishmentsInWindow in kPunishWindow. A kick due sooner than the
    // spacing waits for a later poll (two players' graces often end
    // together); one more than the window holds is a storm, which pauses
    // the rules on this server, told once. A kick not made now is made later
    // if it still holds: the player's warning stays.
    bool mayPunish(Now& now, const RuleState& state) {
        if (paused()) {
            return false;
        }
        while (!punishments.empty() && now.at() - punishments.front() >= kPunishWindow) {
            punishments.pop_front();
        }
        if (!punishments.empty() && now.at() - punishments.back() < kPunishSpacing) {
            return false;
        }
        if (punishments.size() >= kMostPunishmentsInWindow) {
            pausedUntil = now.at() + RuleEngine::kPause;
            pausedDry = state.rule.mode == Mode::DryRun;
            say(now, state, DecisionKind::Paused, nullptr,
                WithArg(Tr("Rules", "Reguły na tym serwerze wstrzymane na %1."),
                        SpanText(RuleEngine::kPause)),
                WithArgs(Tr("Rules", "%1 wyrzuceń lub banów w ciągu %2"),
                         {IntToText(static_cast<std::int64_t>(punishments.size())),
                          SpanText(kPunishWindow)}));
            return false;
        }
        punishments.push_back(now.at());
        return true;
    }

    // At most kMostHookRunsAnHour runs of a rule's hooks an hour; then the rule
    // stops, told once.
    bool mayRunHook(Now& now, RuleState& state) {
        while (!state.hooks.empty() && now.at() - state.hooks.front() >= kHookWindow) {
            state.hooks.pop_front();
        }
        if (state.hooks.size() >= static_cast<std::size_t>(RestartPreset::kMostHookRunsAnHour)) {
            state.stopped = true;
            say(now, state, DecisionKind::Tell, nullptr,
                WithArgs(Tr("Rules",
                            "Reguła %1 zatrzymana: jej polecenie uruchomiono już %2 razy "
                            "w ciągu godziny."),
                         {state.rule.name, IntToText(RestartPreset::kMostHookRunsAnHour)}),
                Text());
            return false;
        }
        state.hooks.push_back(now.at());
        return true;
    }

    std::vector<Text> hookArgv(const std::vector<Text>& argv) const {
        std::vector<Text> filled;
        filled.reserve(argv.size());
        for (Text arg : argv) {
            for (const auto& [name, value] : {std::pair<Text, const Text&>{"{host}", host},
                                              std::pair<Text, const Text&>{"{port}", port}}) {
                for (std::size_t at = arg.find(name); at != Text::npos;
                     at = arg.find(name, at + value.size())) {
                    arg.replace(at, name.size(), value);
                }
            }
            filled.push_back(std::move(arg));
        }
        return filled;
    }

    // --- What the polls show.

    std::optional<int> readingNow(const Tracked& player) const {
        if (player.polled.ping && *player.polled.ping > 0) {
            return player.polled.ping;
        }
        return std::nullopt;
    }

    static std::optional<int> averageBetween(const Tracked& player, WallTime from, WallTime until) {
        std::int64_t sum = 0;
        std::int64_t count = 0;
        for (auto it = player.readings.rbegin(); it != player.readings.rend(); ++it) {
            if (it->at < from) {
                break;
            }
            if (it->at <= until) {
                sum += it->ping;
                ++count;
            }
        }
        if (count == 0) {
            return std::nullopt;
        }
        return static_cast<int>((sum + count / 2) / count);
    }

    // The average of the readings over `span`, once his readings reach back
    // that far.
    // The series behind a ping rule's decision: the last readings, oldest
    // first.
    static Text lastReadings(const Tracked& player) {
        constexpr std::size_t kShown = 6;
        const std::size_t from = player.readings.size() - std::min(kShown, player.readings.size());
        Text shown;
        for (std::size_t i = from; i < player.readings.size(); ++i) {
            shown += (shown.empty() ? "" : " ") + IntToText(player.readings[i].ping);
        }
        return shown;
    }

    // The average of the readings over the last `span`, asked by many rules
    // alike: found once a poll for each span.
    static std::optional<int> lastAverage(Tracked& player, WallTime at, Seconds span) {
        for (const auto& [over, average] : player.averages) {
            if (over == span) {
                return average;
            }
        }
        const auto average = averageBetween(player, at - span, at);
        player.averages.emplace_back(span, average);
        return average;
    }

    static std::optional<int> coveredAverage(Tracked& player, WallTime at, Seconds span) {
        if (!player.firstReading || at - *player.firstReading < span) {
            return std::nullopt;
        }
        return lastAverage(player, at, span);
    }

    // How much the average over `span` rose against the span before it.
    static std::optional<int> rise(Tracked& player, WallTime at, Seconds span) {
        if (!player.firstReading || at - *player.firstReading < 2 * span) {
            return std::nullopt;
        }
        const auto before = averageBetween(player, at - 2 * span, at - span);
        const auto after = lastAverage(player, at, span);
        if (!before || !after) {
            return std::nullopt;
        }
        return *after - *before;
    }

    // Whether the server lags rather than its players: at least kFewestLagging
    // players, and more than half of those with a reading, are above the
    // bound together, by the reading now (a spike) or by their average over
    // the span (what a spike leaves in the averages for a while after it).
    // A rule that could kick most of the server at once is the misfire to
    // prevent, whatever the players' own lines are like.
    bool lagging(const Now& now, int bound, Seconds span, bool byRise) {
        for (const LagFound& found : lagFound) {
            if (found.bound == bound && found.span == span && found.byRise == byRise) {
                return found.lagging;
            }
        }
        const bool lag = lagNow(now, bound, span, byRise);
        lagFound.push_back({bound, span, byRise, lag});
        return lag;
    }

    bool lagNow(const Now& now, int bound, Seconds span, bool byRise) {
        int withReading = 0;
        int above = 0;
        for (Tracked& player : players) {
            const auto reading = player.present ? readingNow(player) : std::nullopt;
            if (!reading) {
                continue;
            }
            ++withReading;
            if (byRise) {
                const auto risen = rise(player, now.at(), span);
                above += risen && *risen >= bound ? 1 : 0;
            } else {
                const auto average = lastAverage(player, now.at(), span);
                above += *reading > bound || (average && *average > bound) ? 1 : 0;
            }
        }
        return above >= kFewestLagging && 2 * above > withReading;
    }

    void take(Tracked& player, const PolledPlayer& polled, WallTime at) const {
        if (lastWhole && player.lastSeen < *lastWhole) {
            // Back after the last whole poll missed him: nobody saw him stay
            // as he was warned, so no warning of his stands (a kick on sight
            // of a rejoining player would come unannounced).
            for (Mark& mark : player.marks) {
                mark.warnedAt.reset();
            }
        }
        player.polled = polled;
        player.averages.clear();
        player.present = true;
        player.lastSeen = at;
        player.acted = false;
        player.asked = false;
        if (const auto reading = readingNow(player)) {
            if (horizon.count() > 0) {
                player.readings.push_back({at, *reading});
            }
            if (!player.firstReading) {
                player.firstReading = at;
            }
        }
        while (!player.readings.empty() && (player.readings.size() > kMostReadings ||
                                            at - player.readings.front().at > horizon)) {
            player.readings.pop_front();
        }
    }

    void takePlayers(const Poll& poll) {
        for (Tracked& player : players) {
            player.present = false;
        }
        // Those listed before first, so that a new player taking a number
        // never pushes out one who is still there under it.
        std::vector<const PolledPlayer*> newcomers;
        for (const PolledPlayer& polled : poll.players) {
            const auto same = std::find_if(players.begin(), players.end(), [&](const Tracked& p) {
                return !p.present && p.polled.number == polled.number &&
                       p.polled.nick == polled.nick;
            });
            if (same == players.end()) {
                newcomers.push_back(&polled);
            } else {
                take(*same, polled, poll.at);
            }
        }
        for (const PolledPlayer* polled : newcomers) {
            // A number another nick held: that player left, and this is a
            // new one (nothing of the other's carries over).
            std::erase_if(players, [&](const Tracked& p) {
                return !p.present && p.polled.number == polled->number;
            });
            Tracked fresh;
            fresh.folded = Folded(polled->nick);
            fresh.firstSeen = poll.at;
            fresh.marks.resize(states.size());
            players.push_back(std::move(fresh));
            take(players.back(), *polled, poll.at);
        }
        for (Tracked& player : players) {
            player.numberShared =
                player.present &&
                std::count_if(poll.players.begin(), poll.players.end(), [&](const PolledPlayer& p) {
                    return p.number == player.polled.number;
                }) > 1;
        }
        std::erase_if(players, [&](const Tracked& p) {
            return !p.present && poll.at - p.lastSeen > kForgetAfter;
        });
        while (players.size() > kMostTracked) {
            auto oldest = std::min_element(
                players.begin(), players.end(), [](const Tracked& a, const Tracked& b) {
                    return std::pair(a.present, a.lastSeen) < std::pair(b.present, b.lastSeen);
                });
            players.erase(oldest);
        }
    }

    // --- The presets.

    void pingRule(Now& now, RuleState& state, std::size_t index) {
        const PingPreset& ping = state.rule.ping;
        if (now.quiet || lagging(now, ping.maxPing, ping.over, false)) {
            return;
        }
        for (Tracked& player : players) {
            Mark& mark = player.marks[index];
            const auto reading = player.present ? readingNow(player) : std::nullopt;
            if (mark.done || !reading) {
                // No reading now: nothing known, the warning neither lapses
                // nor ripens.
                continue;
            }
            const auto average = coveredAverage(player, now.at(), ping.over);
            if (*reading <= ping.maxPing || !average || *average <= ping.maxPing) {
                mark.warnedAt.reset();
                continue;
            }
            if (!mayActOn(player, now)) {
                continue;
            }
            Text why =
                WithArgs(Tr("Rules", "średnio %1 ms z %2, teraz %3 ms; ostatnie odczyty: %4"),
                         {IntToText(*average), SpanText(ping.over), IntToText(*reading),
                          lastReadings(player)});
            if (!mark.warnedAt) {
                say(now, state, DecisionKind::Warn, &player,
                    Announceable(
                        WithArgs(Tr("Rules", "%1: za wysoki ping (%2 ms), wyrzucenie za %3"),
                                 {player.polled.nick, IntToText(*average), SpanText(ping.grace)})),
                    std::move(why));
                mark.warnedAt = now.at();
            } else if (now.at() - *mark.warnedAt >= ping.grace && mayPunish(now, state)) {
                say(now, state, DecisionKind::Kick, &player, Text(), std::move(why));
                mark.done = true;
            }
        }
    }

    void namesRule(Now& now, RuleState& state, std::size_t index) {
        if (now.quiet) {
            return;
        }
        const NamesPreset& names = state.rule.names;
        for (Tracked& player : players) {
            Mark& mark = player.marks[index];
            if (!player.present || mark.done) {
                continue;
            }
            if (!mark.word) {
                mark.word = HeldWord(player.folded, state.foldedWords);
            }
            const auto word = *mark.word;
            if (!word || !mayActOn(player, now)) {
                continue;
            }
            Text why = WithArg(Tr("Rules", "słowo „%1” w nicku"), names.words[*word]);
            if (!mark.warnedAt) {
                say(now, state, DecisionKind::Warn, &player,
                    Announceable(WithArgs(Tr("Rules", "%1: zmień nick, inaczej wyrzucenie za %2"),
                                          {player.polled.nick, SpanText(names.grace)})),
                    std::move(why));
                mark.warnedAt = now.at();
            } else if (now.at() - *mark.warnedAt >= names.grace && mayPunish(now, state)) {
                say(now, state, DecisionKind::Kick, &player, Text(), std::move(why));
                mark.done = true;
            }
        }
    }

    // Looked at once per player: the register is asked about each new one
    // once, not every poll.
    void evasionRule(Now& now, RuleState& state, std::size_t index) {
        if (now.quiet) {
            return;
        }
        for (Tracked& player : players) {
            Mark& mark = player.marks[index];
            if (!player.present || mark.done || !mayActOn(player, now)) {
                continue;
            }
            mark.done = true;
            const Text& nick = player.polled.nick;
            const std::optional<Text>& address = player.address;
            std::optional<RegisterFacts::BanMatch> ban;
            Text why;
            if (address) {
                ban = facts.banOfAddress(*address);
                if (ban && ban->nick == nick) {
                    ban.reset();  // the banned player himself, under his own nick
                }
                if (ban) {
                    why = WithArgs(Tr("Rules", "adres %1 zbanowany (ban #%2, nick %3)"),
                                   {*address, IntToText(ban->banId), ban->nick});
                }
            }
            if (!ban) {
                ban = facts.banOfAlias(nick, address);
                if (!ban) {
                    continue;
                }
                why = WithArgs(Tr("Rules", "alias zbanowanego %1 (ban #%2, adres %3)"),
                               {ban->nick, IntToText(ban->banId), ban->address});
            }
            // The banned nick and this one are the evasion itself; a third
            // nick from the address makes it shared (a family, a club, a
            // provider's pool), and then no rule kicks for it. An address
            // not known cannot be told apart from a shared one.
            const int nicks = address ? facts.nicksOfAddress(*address) : 0;
            const bool shared = !address || nicks > 2;
            if (shared && address) {
                why += WithArg(Tr("Rules", "; z adresu grało %1 nicków, więc tylko powiadomienie"),
                               IntToText(nicks));
            }
            if (state.rule.evasion.then == EvasionPreset::Then::Kick && !shared) {
                if (mayPunish(now, state)) {
                    say(now, state, DecisionKind::Kick, &player, Text(), std::move(why));
                } else {
                    mark.done = false;  // again after the pause
                }
                continue;
            }
            say(now, state, DecisionKind::Tell, &player,
                WithArgs(Tr("Rules", "%1 (#%2) może omijać ban #%3 (%4)."),
                         {nick, IntToText(player.polled.number), IntToText(ban->banId), ban->nick}),
                std::move(why));
        }
    }

    // Whether the local time passed `target` (local seconds) between the
    // last whole poll and this one: each moment is decided on the first poll
    // at or after it, and a clock put back passes it again (which the dates
    // kept then refuse).
    bool passed(const Now& now, std::int64_t target) const {
        return lastLocal && *lastLocal < target && target <= now.local;
    }

    void restartRule(Now& now, RuleState& state) {
        const RestartPreset& restart = state.rule.restart;
        RestartRun& run = state.restart;
        const auto timeLeft = TimeLeftSeconds(now.poll.timeLeft);
        if (run.phase == RestartRun::Phase::AfterHook) {
            const bool fresh = now.poll.map != run.mapBefore ||
                               (timeLeft && run.timeLeftBefore && *timeLeft > *run.timeLeftBefore);
            if (run.sawDown || fresh) {
                run.phase = RestartRun::Phase::Idle;
                if (!restart.maps.empty()) {
                    Decision decision = make(now, state, DecisionKind::PutBack, nullptr);
                    decision.maps = restart.maps;
                    decision.why = WithArg(Tr("Rules", "serwer odpowiada %1 po restarcie"),
                                           SpanText(duration_cast<Seconds>(now.at() - run.since)));
                    now.out.push_back(std::move(decision));
                }
            } else {
                notBack(now, state);
            }
            return;
        }
        if (state.stopped) {
            return;
        }
        const std::int64_t today = DayNumber(now.civil);
        for (const std::int64_t date : {today, today + 1}) {
            const std::int64_t at = date * kDaySeconds + restart.at.minutes * 60;
            if (run.phase == RestartRun::Phase::Idle && passed(now, at)) {
                if (Remember(state.firedDates, date)) {
                    run.phase = RestartRun::Phase::Waiting;
                    run.since = now.at();
                }
                continue;
            }
            // The nearest offset passed (a long gap between polls passes
            // several: one announcement, the latest).
            std::optional<Seconds> nearest;
            for (const Seconds offset : restart.warn) {
                const std::int64_t moment = at - offset.count();
                if (passed(now, moment) && Remember(state.warnedAt, moment, kWarningsKept) &&
                    (!nearest || offset < *nearest)) {
                    nearest = offset;
                }
            }
            if (nearest && run.phase == RestartRun::Phase::Idle) {
                say(now, state, DecisionKind::Announce, nullptr,
                    Announceable(WithArg(Tr("Rules", "Restart serwera za %1"), SpanText(*nearest))),
                    WithArg(Tr("Rules", "restart o %1"), ClockText(restart.at.minutes)));
            }
        }
        if (run.phase != RestartRun::Phase::Waiting) {
            return;
        }
        Text why;
        if (now.poll.playerCount <= restart.playersAtMost) {
            why = WithArgs(Tr("Rules", "graczy: %1 (najwyżej %2)"),
                           {IntToText(now.poll.playerCount), IntToText(restart.playersAtMost)});
        } else if (now.roundEnded) {
            why = WithArg(Tr("Rules", "koniec rundy, graczy: %1"), IntToText(now.poll.playerCount));
        } else if (now.at() - run.since >= restart.maxPostpone) {
            why = WithArgs(Tr("Rules", "odłożony o %1, dłużej nie czeka; graczy: %2"),
                           {SpanText(restart.maxPostpone), IntToText(now.poll.playerCount)});
        } else {
            return;
        }
        if (!mayRunHook(now, state)) {
            run.phase = RestartRun::Phase::Idle;
            return;
        }
        Decision decision = make(now, state, DecisionKind::Hook, nullptr);
        decision.argv = hookArgv(restart.hook);
        decision.timeLimit = restart.hookTimeLimit;
        decision.why = std::move(why);
        now.out.push_back(std::move(decision));
        // A dry run restarts nothing: there is no coming back to watch for.
        run.phase = state.rule.mode == Mode::DryRun ? RestartRun::Phase::Idle
                                                    : RestartRun::Phase::AfterHook;
        run.since = now.at();
        run.sawDown = false;
        run.toldLate = false;
        run.mapBefore = now.poll.map;
        run.timeLeftBefore = timeLeft;
    }

    void notBack(Now& now, RuleState& state) {
        RestartRun& run = state.restart;
        if (!run.toldLate && now.at() - run.since > state.rule.restart.backWithin) {
            run.toldLate = true;
            say(now, state, DecisionKind::Tell, nullptr,
                WithArgs(Tr("Rules", "Serwer %1 nie odpowiada %2 po restarcie."),
                         {serverName, SpanText(state.rule.restart.backWithin)}),
                Text());
        }
    }

    // --- Rules written out.

    bool holds(const Condition& condition, const Text& foldedPattern, Now& now, Tracked* player,
               Text& why) {
        const auto add = [&why](const Text& fact) { why += why.empty() ? fact : "; " + fact; };
        if (IsAboutAPlayer(condition.kind) && player == nullptr) {
            return false;  // a server's down: no player to hold it of
        }
        switch (condition.kind) {
            case Condition::Kind::PingAverageAbove: {
                const auto average = coveredAverage(*player, now.at(), condition.span);
                if (!average || *average <= condition.value) {
                    return false;
                }
                add(WithArgs(Tr("Rules", "średnio %1 ms z %2"),
                             {IntToText(*average), SpanText(condition.span)}));
                return true;
            }
            case Condition::Kind::PingRisingBy: {
                const auto risen = rise(*player, now.at(), condition.span);
                if (!risen || *risen < condition.value) {
                    return false;
                }
                add(WithArgs(Tr("Rules", "ping wzrósł o %1 ms w %2"),
                             {IntToText(*risen), SpanText(condition.span)}));
                return true;
            }
            case Condition::Kind::NickMatches:
                if (!GlobMatches(foldedPattern, player->folded)) {
                    return false;
                }
                add(WithArg(Tr("Rules", "nick pasuje do „%1”"), condition.pattern));
                return true;
            case Condition::Kind::AddressBanned: {
                askFacts(*player, now.at());
                const auto ban =
                    player->address ? facts.banOfAddress(*player->address) : std::nullopt;
                if (!ban) {
                    return false;
                }
                add(WithArgs(Tr("Rules", "adres %1 zbanowany (ban #%2, nick %3)"),
                             {*player->address, IntToText(ban->banId), ban->nick}));
                return true;
            }
            case Condition::Kind::AliasOfBanned: {
                askFacts(*player, now.at());
                const auto ban = facts.banOfAlias(player->polled.nick, player->address);
                if (!ban) {
                    return false;
                }
                add(WithArgs(Tr("Rules", "alias zbanowanego %1 (ban #%2, adres %3)"),
                             {ban->nick, IntToText(ban->banId), ban->address}));
                return true;
            }
            case Condition::Kind::PlayersAtLeast:
            case Condition::Kind::PlayersAtMost: {
                const int count = now.poll.playerCount;
                if (condition.kind == Condition::Kind::PlayersAtLeast ? count < condition.value
                                                                      : count > condition.value) {
                    return false;
                }
                add(WithArg(Tr("Rules", "graczy: %1"), IntToText(count)));
                return true;
            }
            case Condition::Kind::TimeLeftBelow: {
                const auto left = TimeLeftSeconds(now.poll.timeLeft);
                if (!left || *left >= condition.span.count()) {
                    return false;
                }
                add(WithArg(Tr("Rules", "do końca mapy %1"), now.poll.timeLeft));
                return true;
            }
            case Condition::Kind::MapIs:
                if (!GlobMatches(foldedPattern, Folded(now.poll.map))) {
                    return false;
                }
                add(WithArg(Tr("Rules", "mapa %1"), now.poll.map));
                return true;
            case Condition::Kind::TimeBetween: {
                const int m = now.civil.minutes;
                const int from = condition.from.minutes;
                const int until = condition.until.minutes;
                const bool inside =
                    from <= until ? (m >= from && m < until) : (m >= from || m < until);
                if (!inside) {
                    return false;
                }
                add(WithArg(Tr("Rules", "godzina %1"), ClockText(m)));
                return true;
            }
        }
        return false;
    }

    bool allHold(RuleState& state, Now& now, Tracked* player, Text& why) {
        why.clear();
        for (std::size_t i = 0; i < state.rule.conditions.size(); ++i) {
            if (!holds(state.rule.conditions[i], state.foldedPatterns[i], now, player, why)) {
                return false;
            }
        }
        return true;
    }

    Text filled(const Text& text, const Now& now, const Tracked* player) const {
        Text out = text;
        const auto put = [&out](const char* name, const Text& value) {
            const Text key(name);
            for (std::size_t at = out.find(key); at != Text::npos;
                 at = out.find(key, at + value.size())) {
                out.replace(at, key.size(), value);
            }
        };
        if (player != nullptr) {
            put("{nick}", player->polled.nick);
            const auto reading = readingNow(*player);
            put("{ping}", reading ? IntToText(*reading) : Text("?"));
        }
        put("{map}", now.poll.map);
        put("{players}", IntToText(now.poll.playerCount));
        return out;
    }

    // Runs the steps from `from` on: up to a warning (whose kick waits for
    // its grace) or the end. On a poll that was not answered only the steps
    // that do not need the server run: telling and hooks.
    void runSteps(Now& now, RuleState& state, Tracked* player, Mark* mark, std::size_t from,
                  const Text& why) {
        const Rule& rule = state.rule;
        for (std::size_t i = from; i < rule.steps.size(); ++i) {
            const Step& step = rule.steps[i];
            const bool needsServer = step.kind != Step::Kind::Tell && step.kind != Step::Kind::Hook;
            if (needsServer && !now.poll.whole) {
                continue;
            }
            if (IsPunishing(step.kind) && (player == nullptr || mark == nullptr)) {
                continue;  // a kick needs a player
            }
            switch (step.kind) {
                case Step::Kind::Announce:
                    say(now, state, DecisionKind::Announce, player,
                        Announceable(filled(step.text, now, player)), why);
                    break;
                case Step::Kind::WarnAndKick:
                    say(now, state, DecisionKind::Warn, player,
                        Announceable(filled(step.text, now, player)), why);
                    mark->warnedAt = now.at();
                    mark->resumeStep = i + 1;
                    return;
                case Step::Kind::Kick:
                    say(now, state, DecisionKind::Kick, player, Text(), why);
                    mark->done = true;
                    break;
                case Step::Kind::Ban: {
                    Decision decision = make(now, state, DecisionKind::Ban, player);
                    decision.banFor = step.banFor;
                    decision.why = why;
                    now.out.push_back(std::move(decision));
                    player->acted = true;
                    mark->done = true;
                    break;
                }
                case Step::Kind::MapCommand:
                case Step::Kind::Command:
                    say(now, state, DecisionKind::Command, player, step.text, why);
                    break;
                case Step::Kind::Tell:
                    say(now, state, DecisionKind::Tell, player, filled(step.text, now, player),
                        why);
                    break;
                case Step::Kind::Hook:
                    if (!mayRunHook(now, state)) {
                        return;
                    }
                    {
                        Decision decision = make(now, state, DecisionKind::Hook, player);
                        decision.argv = hookArgv(step.argv);
                        decision.timeLimit = step.hookTimeLimit;
                        decision.why = why;
                        now.out.push_back(std::move(decision));
                    }
                    break;
            }
        }
    }

    bool triggered(const Now& now, RuleState& state) {
        const When& when = state.rule.when;
        switch (when.trigger) {
            case Trigger::PlayerJoins:
            case Trigger::EveryPoll:
                return true;
            case Trigger::PlayersAbove:
                return lastCount && *lastCount <= when.count && now.poll.playerCount > when.count;
            case Trigger::PlayersBelow:
                return lastCount && *lastCount >= when.count && now.poll.playerCount < when.count;
            case Trigger::MapChanges:
                return now.mapChanged;
            case Trigger::RoundEnds:
                return now.roundEnded;
            case Trigger::TimeOfDay: {
                const std::int64_t today = DayNumber(now.civil);
                return passed(now, today * kDaySeconds + when.at.minutes * 60) &&
                       Remember(state.firedDates, today);
            }
            case Trigger::ServerDown:
                return false;  // unanswered polls only
            case Trigger::ServerBack:
                return now.serverBack;
        }
        return false;
    }

    void writtenRule(Now& now, RuleState& state, std::size_t index) {
        if (state.stopped) {
            return;
        }
        const Trigger trigger = state.rule.when.trigger;
        // A moment (the map changed, the server came back, the time of day)
        // that comes while the guards hold the rule back is its moment still
        // on the first poll they let it act.
        const bool event = triggered(now, state) || state.pending;
        const bool lasting = trigger == Trigger::EveryPoll || trigger == Trigger::PlayerJoins;
        state.pending = false;
        bool lag = false;
        for (const Condition& condition : state.rule.conditions) {
            lag = lag || (IsAboutPing(condition.kind) &&
                          lagging(now, condition.value, condition.span,
                                  condition.kind == Condition::Kind::PingRisingBy));
        }
        if (now.quiet || lag) {
            state.pending = event && !lasting;
            return;
        }
        Text why;
        if (!state.perPlayer) {
            const bool hold = event && allHold(state, now, nullptr, why);
            if (trigger == Trigger::EveryPoll) {
                // Every poll looks; the steps run when the conditions come
                // to hold, and again only after they stopped holding.
                const bool was = state.held;
                state.held = hold;
                if (was) {
                    return;
                }
            }
            if (hold) {
                runSteps(now, state, nullptr, nullptr, 0, why);
            }
            return;
        }
        for (Tracked& player : players) {
            Mark& mark = player.marks[index];
            if (paused()) {
                return;
            }
            if (mark.done || !pastMinute(player, now)) {
                continue;
            }
            if (mark.warnedAt) {
                if (!allHold(state, now, &player, why)) {
                    mark.warnedAt.reset();
                    mark.held = false;
                    continue;
                }
                if (now.at() - *mark.warnedAt >= warningGrace(state.rule, mark) &&
                    mayActOn(player, now) && mayPunish(now, state)) {
                    say(now, state, DecisionKind::Kick, &player, Text(), why);
                    mark.done = true;
                    mark.warnedAt.reset();
                    runSteps(now, state, &player, &mark, mark.resumeStep, why);
                }
                continue;
            }
            if (!event) {
                continue;
            }
            const bool hold = allHold(state, now, &player, why);
            if (trigger == Trigger::EveryPoll) {
                if (!hold) {
                    mark.held = false;
                    continue;
                }
                if (mark.held) {
                    continue;
                }
            }
            if (trigger == Trigger::PlayerJoins && !hold) {
                mark.done = true;  // joined, and the rule was not for him
                continue;
            }
            if (!hold || !mayActOn(player, now) || !firstPunishmentAllowed(now, state)) {
                continue;
            }
            mark.held = true;
            runSteps(now, state, &player, &mark, 0, why);
            if (trigger == Trigger::PlayerJoins && !mark.warnedAt) {
                mark.done = true;
            }
        }
    }

    // The grace of the warning a player is under: that of the step before
    // the one the rule goes on with.
    static Seconds warningGrace(const Rule& rule, const Mark& mark) {
        if (mark.resumeStep > 0 && mark.resumeStep <= rule.steps.size()) {
            return rule.steps[mark.resumeStep - 1].grace;
        }
        return Seconds{0};
    }

    // A kick or ban among the steps that run now (before a warning) takes
    // its place under the kick guard first: none of the steps runs without it.
    bool firstPunishmentAllowed(Now& now, RuleState& state) {
        const Rule& rule = state.rule;
        for (const Step& step : rule.steps) {
            if (step.kind == Step::Kind::WarnAndKick) {
                return true;
            }
            if (step.kind == Step::Kind::Kick || step.kind == Step::Kind::Ban) {
                return mayPunish(now, state);
            }
        }
        return true;
    }

    // --- One poll.

    void unanswered(const Poll& poll, std::vector<Decision>& out) {
        Now now{.poll = poll, .civil = local(poll.at), .out = out};
        now.local = LocalSeconds(now.civil);
        const bool down = anyPoll && lastAnswered;
        for (RuleState& state : states) {
            if (state.rule.preset == Rule::Preset::Restart &&
                state.restart.phase == RestartRun::Phase::AfterHook) {
                state.restart.sawDown = true;
                notBack(now, state);
            } else if (down && !paused() && !state.stopped &&
                       state.rule.preset == Rule::Preset::None &&
                       state.rule.when.trigger == Trigger::ServerDown) {
                Text why;
                if (allHold(state, now, nullptr, why)) {
                    runSteps(now, state, nullptr, nullptr, 0, why);
                }
            }
        }
        anyPoll = true;
        lastAnswered = false;
    }

    void answered(const Poll& poll, std::vector<Decision>& out) {
        Now now{.poll = poll, .civil = local(poll.at), .out = out};
        now.local = LocalSeconds(now.civil);
        now.serverBack = anyPoll && !lastAnswered;
        const auto timeLeft = TimeLeftSeconds(poll.timeLeft);
        const bool mapChanged = lastMap && *lastMap != poll.map;
        if (mapChanged) {
            mapChangedAt = poll.at;
        }
        now.quiet = mapChangedAt && poll.at - *mapChangedAt < kGuardMinute;
        now.mapChanged = mapChanged;
        now.roundEnded =
            mapChanged ||
            (lastMap && ((timeLeft && lastTimeLeft && *timeLeft > *lastTimeLeft) ||
                         poll.roundsIgi != lastRoundsIgi || poll.roundsConsp != lastRoundsConsp));
        takePlayers(poll);
        lagFound.clear();

        for (std::size_t i = 0; i < states.size(); ++i) {
            RuleState& state = states[i];
            if (state.rule.preset == Rule::Preset::Restart) {
                // Its own times and counts, not the players' guards: it acts
                // on no player, and a map change is a good moment for it.
                restartRule(now, state);
                continue;
            }
            if (paused()) {
                continue;
            }
            switch (state.rule.preset) {
                case Rule::Preset::Ping:
                    pingRule(now, state, i);
                    break;
                case Rule::Preset::Names:
                    namesRule(now, state, i);
                    break;
                case Rule::Preset::Evasion:
                    evasionRule(now, state, i);
                    break;
                case Rule::Preset::None:
                    writtenRule(now, state, i);
                    break;
                case Rule::Preset::Restart:
                    break;
            }
        }

        anyPoll = true;
        lastAnswered = true;
        lastMap = poll.map;
        lastTimeLeft = timeLeft;
        lastRoundsIgi = poll.roundsIgi;
        lastRoundsConsp = poll.roundsConsp;
        lastCount = poll.playerCount;
        lastLocal = now.local;
        lastWhole = poll.at;
    }

    std::vector<Decision> poll(const Poll& poll) {
        std::vector<Decision> out;
        if (pausedUntil && poll.at >= *pausedUntil) {
            pausedUntil.reset();
            Decision resumed;
            resumed.at = poll.at;
            resumed.kind = DecisionKind::Resumed;
            resumed.dryRun = pausedDry;
            resumed.text = Tr("Rules", "Reguły na tym serwerze działają znowu.");
            out.push_back(std::move(resumed));
        }
        if (poll.whole) {
            answered(poll, out);
        } else {
            unanswered(poll, out);
        }
        return out;
    }
};

RuleEngine::RuleEngine(const Setup& setup) : m_impl(std::make_unique<Impl>(setup)) {}
RuleEngine::~RuleEngine() = default;

std::vector<Decision> RuleEngine::poll(const Poll& poll) {
    return m_impl->poll(poll);
}

bool RuleEngine::empty() const {
    return m_impl->states.empty();
}

namespace {

// A text as one line can hold it: UTF-8, control characters as '?'.
std::string OneLine(const Text& text) {
    Text clean = text;
    for (char& c : clean) {
        if (static_cast<unsigned char>(c) < 32) {
            c = '?';
        }
    }
    return cp1250::ToUtf8(clean);
}

std::string Joined(const std::vector<Text>& texts, const char* between) {
    std::string joined;
    for (const Text& text : texts) {
        joined += (joined.empty() ? "" : between) + OneLine(text);
    }
    return joined;
}

}  // namespace

std::string DecisionLine(const Decision& decision, const std::string& server) {
    // Fixed words, never translated: the back-test's lines and the live
    // log's are compared byte for byte, and scripts read them.
    std::string line = UtcTimeText(decision.at, UtcForm::Seconds) + " " + server;
    if (!decision.rule.empty()) {
        line += " " + OneLine(decision.rule);
    }
    if (decision.player) {
        line += " " + OneLine(decision.player->nick) + "(#" +
                std::to_string(decision.player->number) + ")";
    }
    line += decision.dryRun ? ": would " : ": ";
    const std::string text = "\"" + OneLine(decision.text) + "\"";
    switch (decision.kind) {
        case DecisionKind::Announce:
            line += "announce " + text;
            break;
        case DecisionKind::Warn:
            line += "warn " + text;
            break;
        case DecisionKind::Kick:
            line += "kick";
            break;
        case DecisionKind::Ban:
            line += "ban for " + OneLine(SpanText(decision.banFor));
            break;
        case DecisionKind::Command:
            line += "send " + text;
            break;
        case DecisionKind::Tell:
            line += "tell " + text;
            break;
        case DecisionKind::Hook:
            line += "run " + Joined(decision.argv, " ") + " (at most " +
                    OneLine(SpanText(decision.timeLimit)) + ")";
            break;
        case DecisionKind::PutBack:
            line += "put back maps " + Joined(decision.maps, ", ");
            break;
        case DecisionKind::Paused:
            line += "pause " + text;
            break;
        case DecisionKind::Resumed:
            line += "resume";
            break;
    }
    if (!decision.why.empty()) {
        line += " (" + OneLine(decision.why) + ")";
    }
    return line;
}

}  // namespace rules
