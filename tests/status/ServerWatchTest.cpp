// What the tray shows and which notifications go out, from the previous and
// the current poll outcome; and the texts the user reads.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "status/ServerWatch.h"

namespace {

using Kind = WatchEventKind;
using Seconds = std::chrono::seconds;

// Any moment will do where the pace of join notices plays no part.
const WatchClock::time_point kStart = WatchClock::time_point{} + std::chrono::hours(1);

// Builds the player slots of an answer from id and nick pairs, in the order given; the other
// fields keep their defaults. The order matters to the tests: with "1" known, the list "3" Kasia,
// "1" Ola, "2" Zenek must give the names Kasia, Zenek, not a sorted list.
std::vector<PlayerSlot> Players(std::initializer_list<std::pair<const char*, const char*>> list) {
    std::vector<PlayerSlot> players;
    for (const auto& [id, nick] : list) {
        // The reference points into the vector and holds until the next emplace_back, so it must
        // not outlive this pass of the loop.
        PlayerSlot& player = players.emplace_back();
        player.id = id;
        player.nick = nick;
    }
    return players;
}

// An answer with a default status. Called without players it means an empty server that did
// answer, which ends a run of unanswered polls, unlike Silent().
PollOutcome Answer(std::vector<PlayerSlot> players = {}) {
    return {.result = PollResult::Answer, .status = ServerStatus{}, .players = std::move(players)};
}
// Leaves failureCount at its default, so the run of silent polls has to be counted in WatchMemory,
// not read from the outcome.
PollOutcome Silent() {
    return {.result = PollResult::NoAnswer};
}
// A crash sets crashNoticed and paused together, because the window reports both in the one
// outcome of its sixth failure.
PollOutcome Failed(std::int32_t count, bool crash = false) {
    return {.result = PollResult::Failure,
            .failureCount = count,
            .crashNoticed = crash,
            .paused = crash};
}
// Carries no crash flag. Whether a pause shows as Paused or as Down therefore depends on the
// memory it is applied to: after Seen({"1"}) it is Paused, after DownAfter(6) it stays Down.
PollOutcome Pause() {
    return {.result = PollResult::NotPolled, .paused = true};
}
// Differs from Pause() in that paused is not set. The count is a parameter because a resume keeps
// the failures counted so far: Resume(2) shows NotAnswering, while Resume() on an empty memory
// shows Waiting.
PollOutcome Resume(std::int32_t failureCount = 0) {
    return {.result = PollResult::NotPolled, .failureCount = failureCount};
}
// No poll took place here either; serverChanged alone must make the watcher drop what it kept, so
// that even DownAfter(6) leads to Waiting without a notification.
PollOutcome Chosen() {
    return {.result = PollResult::NotPolled, .serverChanged = true};
}

// The memory after an answer that listed these ids. knowsPlayers marks the ids as a base to
// compare with: an id absent from them is then a join, whereas without a base the next answer
// names nobody.
WatchMemory Seen(std::vector<Text> ids) {
    return {.knowsPlayers = true, .answeredIds = std::move(ids), .answered = true};
}
// The memory of a server already told as stopped. It has no base of players, so the row with
// knowsPlayers and id "9" is needed to show that down by itself keeps a comeback from naming
// joins.
WatchMemory DownAfter(int unanswered) {
    return {.unansweredPolls = unanswered, .down = true, .answered = true};
}

// One step: from what the watcher kept and one outcome to what it decides.
struct StepCase {
    // Printed when the row fails, so it should state the rule that the row checks.
    const char* reason;
    WatchMemory previous;
    PollOutcome current;
    WatchShown shown;
    // Compared whole and in order, nicks included; an empty list demands that nothing is told.
    std::vector<WatchEvent> notifications;
};

class OneStep : public testing::TestWithParam<StepCase> {};

// Checks a single decision from a hand-made memory, at a fixed time and with no earlier join
// notice in it, so the pace of notices holds nothing back. The memory that comes out is not
// compared here; Story and JoinPace test it by feeding it into their next step.
TEST_P(OneStep, ShowsAndNotifies) {
    const StepCase& c = GetParam();
    const WatchDecision decision = DecideWatch(c.previous, c.current, kStart);
    EXPECT_EQ(decision.shown, c.shown) << c.reason;
    EXPECT_EQ(decision.notifications, c.notifications) << c.reason;
}

// The limit is six unanswered polls in a row. With 5 in memory, one Silent() makes 6 and tells
// Down; Failed(3) does the same, since the memory's count decides and not the outcome's 3. The
// crash row has 2 in memory and would reach just 3, so there the crash flag must bring Down at
// once. With 3 in memory an answer is neither Back nor a join.
const StepCase kSteps[] = {
    {"before the first answer nothing is known", {}, Resume(), WatchShown::Waiting, {}},
    {"the first answer after start-up names nobody as joining",
     {},
     Answer(Players({{"1", "Ola"}, {"2", "Zenek"}})),
     WatchShown::Answering,
     {}},
    {"an id missing from the previous answer joined",
     Seen({"1"}),
     Answer(Players({{"1", "Ola"}, {"4", "Zenek"}})),
     WatchShown::Answering,
     {{Kind::Joined, {"Zenek"}}}},
    {"several joins in one poll make one notification, in the server's order",
     Seen({"1"}),
     Answer(Players({{"3", "Kasia"}, {"1", "Ola"}, {"2", "Zenek"}})),
     WatchShown::Answering,
     {{Kind::Joined, {"Kasia", "Zenek"}}}},
    {"the same nick under a new id is a new player",
     Seen({"1"}),
     Answer(Players({{"2", "Ola"}})),
     WatchShown::Answering,
     {{Kind::Joined, {"Ola"}}}},
    {"leaving is no news",
     Seen({"1", "2"}),
     Answer(Players({{"1", "Ola"}})),
     WatchShown::Answering,
     {}},
    {"the first silent poll is counted, not told",
     Seen({"1"}),
     Silent(),
     WatchShown::NotAnswering,
     {}},
    {"the sixth silent poll in a row tells the server stopped",
     {.knowsPlayers = true, .answeredIds = {"1"}, .unansweredPolls = 5, .answered = true},
     Silent(),
     WatchShown::Down,
     {{Kind::Down, {}}}},
    {"failures and silences in a row count together",
     {.unansweredPolls = 5, .answered = true},
     Failed(3),
     WatchShown::Down,
     {{Kind::Down, {}}}},
    {"the crash line tells at once",
     {.unansweredPolls = 2, .answered = true},
     Failed(6, true),
     WatchShown::Down,
     {{Kind::Down, {}}}},
    {"a crash line repeated after a resume is not told again",
     DownAfter(6),
     Failed(7, true),
     WatchShown::Down,
     {}},
    {"more silence while down is not told again", DownAfter(6), Silent(), WatchShown::Down, {}},
    {"the first answer after the server stopped tells it is back",
     DownAfter(6),
     Answer(Players({{"1", "Ola"}})),
     WatchShown::Answering,
     {{Kind::Back, {}}}},
    {"a comeback is not a crowd of joins: the first answer after it is the new base",
     {.knowsPlayers = true,
      .answeredIds = {"9"},
      .unansweredPolls = 6,
      .down = true,
      .answered = true},
     Answer(Players({{"1", "Ola"}, {"2", "Zenek"}})),
     WatchShown::Answering,
     {{Kind::Back, {}}}},
    {"an answer after a few silent polls is neither a comeback nor news",
     {.knowsPlayers = true, .answeredIds = {"1"}, .unansweredPolls = 3, .answered = true},
     Answer(Players({{"1", "Ola"}})),
     WatchShown::Answering,
     {}},
    {"the crash pause still shows the crash", DownAfter(6), Pause(), WatchShown::Down, {}},
    {"the user's pause shows paused", Seen({"1"}), Pause(), WatchShown::Paused, {}},
    {"a resume with failures counted shows them",
     {.unansweredPolls = 2, .answered = true},
     Resume(2),
     WatchShown::NotAnswering,
     {}},
    {"an undecodable reply counts as a failure",
     Seen({"1"}),
     Failed(1),
     WatchShown::NotAnswering,
     {}},
    {"another server starts afresh, even from down",
     DownAfter(6),
     Chosen(),
     WatchShown::Waiting,
     {}},
};

// Each row runs as a test of its own, named by its index from 0, so a row put in the middle
// renumbers the ones after it.
INSTANTIATE_TEST_SUITE_P(Table, OneStep, testing::ValuesIn(kSteps));

// A run of outcomes: the notifications of each step, as kinds.
struct StoryCase {
    const char* reason;
    // Fed in order to one memory that starts empty.
    std::vector<PollOutcome> outcomes;
    // One entry for each outcome at the same index; an empty entry means that the step tells
    // nothing.
    std::vector<std::vector<Kind>> told;
};

class Story : public testing::TestWithParam<StoryCase> {};

// Plays the outcomes as the watcher meets them, each decision starting from the memory the one
// before returned. That shows a notice is not repeated at the next step, which a single step
// cannot show.
TEST_P(Story, TellsEachChangeOnce) {
    const StoryCase& c = GetParam();
    // Has to be an ASSERT: with fewer entries in told than outcomes, the loop would read told[i]
    // past its end.
    ASSERT_EQ(c.outcomes.size(), c.told.size()) << c.reason;
    WatchMemory memory;
    for (std::size_t i = 0; i < c.outcomes.size(); ++i) {
        // Polls three seconds apart.
        const WatchDecision decision =
            DecideWatch(memory, c.outcomes[i], kStart + Seconds(3 * static_cast<int>(i)));
        // Just the kinds are compared here; the nicks are left to OneStep and JoinPace.
        std::vector<Kind> kinds;
        for (const WatchEvent& n : decision.notifications) {
            kinds.push_back(n.kind);
        }
        EXPECT_EQ(kinds, c.told[i]) << c.reason << ", step " << i;
        // Without this every step would look like the first after start-up, and no run of silent
        // polls could add up to Down.
        memory = decision.memory;
    }
}

const std::vector<PollOutcome> kSilentSix(6, Silent());

// Joins the parts into one list, so a story can mix single outcomes with a ready-made run. The
// first story is 1 + 6 + 4 = 11 outcomes, and its told list needs 11 entries to match.
std::vector<PollOutcome> Concat(std::initializer_list<std::vector<PollOutcome>> parts) {
    std::vector<PollOutcome> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// In the closed port story the sixth failure, at index 6, tells Down. The resume at 7 and the
// failure at 8 add nothing, because the memory is already down, and the answer at index 10 tells
// Back. In the pause story the answer at index 3 only sets a new base, so Zenek is not named, and
// Kasia joins against it at index 4.
const StoryCase kStories[] = {
    {"a hung server: one notice at the sixth silent poll, one when it is back",
     Concat({{Answer()}, kSilentSix, {Silent(), Silent(), Answer(), Answer()}}),
     {{}, {}, {}, {}, {}, {}, {Kind::Down}, {}, {}, {Kind::Back}, {}}},
    {"a closed port: six failures, the crash pause, resumes that fail again at once",
     {Answer(), Failed(1), Failed(2), Failed(3), Failed(4), Failed(5), Failed(6, true), Resume(6),
      Failed(7, true), Resume(7), Answer()},
     {{}, {}, {}, {}, {}, {}, {Kind::Down}, {}, {}, {}, {Kind::Back}}},
    {"a pause forgets who played: the first answer after it names nobody",
     {Answer(Players({{"1", "Ola"}})), Pause(), Resume(), Answer(Players({{"2", "Zenek"}})),
      Answer(Players({{"2", "Zenek"}, {"3", "Kasia"}}))},
     {{}, {}, {}, {}, {Kind::Joined}}},
    {"another server's players are not joins",
     {Answer(Players({{"1", "Ola"}})), Chosen(), Answer(Players({{"2", "Zenek"}}))},
     {{}, {}, {}}},
    {"a server that never answered stops like any other",
     kSilentSix,
     {{}, {}, {}, {}, {}, {Kind::Down}}},
};

INSTANTIATE_TEST_SUITE_P(Table, Story, testing::ValuesIn(kStories));

// Join notices at their pace: each step is an outcome at a second from the
// start, and the nicks of the join notice it brings (none: empty).
struct PacedStep {
    // Counted from kStart, not from the step before, so the steps of a case must be in rising
    // order.
    int at;
    PollOutcome outcome;
    // Join notices alone are checked: the Down at 24 s and the Back at 60 s in the table stand
    // beside an empty list.
    std::vector<Text> joined;
};
struct PaceCase {
    const char* reason;
    std::vector<PacedStep> steps;
};

class JoinPace : public testing::TestWithParam<PaceCase> {};

// Runs the steps over one memory at the given times. Both the nicks still waiting and the time of
// the last notice must travel in that memory, as nothing else passes from step to step.
TEST_P(JoinPace, OneNoticeAPeriodLosingNone) {
    const PaceCase& c = GetParam();
    WatchMemory memory;
    for (const PacedStep& step : c.steps) {
        const WatchDecision decision = DecideWatch(memory, step.outcome, kStart + Seconds(step.at));
        std::vector<Text> joined;
        for (const WatchEvent& n : decision.notifications) {
            if (n.kind == Kind::Joined) {
                joined = n.nicks;
            }
        }
        EXPECT_EQ(joined, step.joined) << c.reason << ", at " << step.at << " s";
        memory = decision.memory;
    }
}

// The period is 30 s and its end counts as over. In the first case Zenek is told at 3; Kasia (6)
// and Bartek (9) wait; at 30 only 27 s have passed, and at 33 both come in one notice. That starts
// a new period, over again at 63. A waiting nick is told even if the player has left, as Kasia at
// 40 in the second case, and a resume without any poll can release it. Down and a new server empty
// the waiting list, and the next answer is then a base.
const PaceCase kPaces[] = {
    {"joins within the period after a notice are told together once it is over",
     {{0, Answer(Players({{"1", "Ola"}})), {}},
      {3, Answer(Players({{"1", "Ola"}, {"2", "Zenek"}})), {"Zenek"}},
      {6, Answer(Players({{"1", "Ola"}, {"2", "Zenek"}, {"3", "Kasia"}})), {}},
      {9, Answer(Players({{"1", "Ola"}, {"2", "Zenek"}, {"3", "Kasia"}, {"4", "Bartek"}})), {}},
      {30, Answer(Players({{"1", "Ola"}, {"2", "Zenek"}, {"3", "Kasia"}, {"4", "Bartek"}})), {}},
      {33,
       Answer(Players({{"1", "Ola"}, {"2", "Zenek"}, {"3", "Kasia"}, {"4", "Bartek"}})),
       {"Kasia", "Bartek"}},
      {63, Answer(Players({{"1", "Ola"}, {"5", "Anka"}})), {"Anka"}}}},
    {"who joined and left in the period is still told, once, however often back",
     {{0, Answer(Players({{"1", "Ola"}})), {}},
      {3, Answer(Players({{"1", "Ola"}, {"2", "Zenek"}})), {"Zenek"}},
      {6, Answer(Players({{"1", "Ola"}, {"3", "Kasia"}})), {}},
      {9, Answer(Players({{"1", "Ola"}})), {}},
      {12, Answer(Players({{"1", "Ola"}, {"3", "Kasia"}})), {}},
      {40, Answer(Players({{"1", "Ola"}})), {"Kasia"}}}},
    {"a pause loses none: the resume after the period tells them",
     {{0, Answer(Players({{"1", "Ola"}})), {}},
      {3, Answer(Players({{"1", "Ola"}, {"2", "Zenek"}})), {"Zenek"}},
      {6, Answer(Players({{"1", "Ola"}, {"2", "Zenek"}, {"3", "Kasia"}})), {}},
      {8, Pause(), {}},
      {40, Resume(), {"Kasia"}}}},
    {"joins not told when the server stops are dropped, the comeback is the news",
     {{0, Answer(Players({{"1", "Ola"}})), {}},
      {3, Answer(Players({{"1", "Ola"}, {"2", "Zenek"}})), {"Zenek"}},
      {6, Answer(Players({{"1", "Ola"}, {"2", "Zenek"}, {"3", "Kasia"}})), {}},
      {9, Silent(), {}},
      {12, Silent(), {}},
      {15, Silent(), {}},
      {18, Silent(), {}},
      {21, Silent(), {}},
      {24, Silent(), {}},
      {60, Answer(Players({{"1", "Ola"}, {"4", "Anka"}})), {}},
      {63, Answer(Players({{"1", "Ola"}, {"4", "Anka"}, {"5", "Kuba"}})), {"Kuba"}}}},
    {"joins not told when another server is chosen are dropped",
     {{0, Answer(Players({{"1", "Ola"}})), {}},
      {3, Answer(Players({{"1", "Ola"}, {"2", "Zenek"}})), {"Zenek"}},
      {6, Answer(Players({{"1", "Ola"}, {"3", "Kasia"}})), {}},
      {9, Chosen(), {}},
      {40, Answer(Players({{"7", "Anka"}})), {}},
      {43, Answer(Players({{"7", "Anka"}, {"8", "Kuba"}})), {"Kuba"}}}},
};

INSTANTIATE_TEST_SUITE_P(Table, JoinPace, testing::ValuesIn(kPaces));

// By default Down and Back are wanted and Joined is not. The last two checks set one switch each
// and leave the others at their defaults.
TEST(WatchEventSwitches, JoinsAreOffUntilSwitchedOn) {
    const WatchEventSwitches defaults;
    EXPECT_TRUE(IsWanted({Kind::Down, {}}, defaults));
    EXPECT_TRUE(IsWanted({Kind::Back, {}}, defaults));
    EXPECT_FALSE(IsWanted({Kind::Joined, {"Zenek"}}, defaults));
    EXPECT_TRUE(IsWanted({Kind::Joined, {"Zenek"}}, {.joins = true}));
    EXPECT_FALSE(IsWanted({Kind::Back, {}}, {.back = false}));
}

struct TextCase {
    const char* reason;
    WatchEvent notification;
    const char* title;  // UTF-8
    const char* body;
};

class Texts : public testing::TestWithParam<TextCase> {};

// The expected strings are UTF-8 literals, so they go through PL, as the server name does, before
// they are compared with Text.
TEST_P(Texts, NameTheServerInPolish) {
    const TextCase& c = GetParam();
    const NotificationTexts texts = NotificationText(c.notification, PL("Łódź 1"));
    EXPECT_EQ(texts.title, PL(c.title)) << c.reason;
    EXPECT_EQ(texts.body, PL(c.body)) << c.reason;
}

// Of seven joined nicks five are named and 7 - 5 = 2 are counted. The nick with control characters
// is built with its length, 12, because a plain literal would end at the NUL; dropping six of the
// twelve leaves "Zenek!". The cut nick ends in an ellipsis, followed by the full stop of the
// sentence.
const TextCase kTexts[] = {
    {"stopped", {Kind::Down, {}}, "Serwer nie odpowiada", "Serwer Łódź 1 przestał odpowiadać."},
    {"back", {Kind::Back, {}}, "Serwer znów odpowiada", "Serwer Łódź 1 znów odpowiada."},
    {"one player", {Kind::Joined, {"Zenek"}}, "Nowy gracz", "Do serwera Łódź 1 dołączył Zenek."},
    {"several players",
     {Kind::Joined, {"Zenek", PL("Gżegżółka")}},
     "Nowi gracze",
     "Do serwera Łódź 1 dołączyli: Zenek, Gżegżółka."},

    {"more than five are counted, not named",
     {Kind::Joined, {"Ola", "Zenek", "Kasia", "Anka", "Kuba", "Bartek", "Wiesiek"}},
     "Nowi gracze",
     "Do serwera Łódź 1 dołączyli: Ola, Zenek, Kasia, Anka, Kuba i jeszcze 2."},
    {"markup characters are plain text here",
     {Kind::Joined, {"<Snajper>", "&Kasia", "<a href='x'>"}},
     "Nowi gracze",
     "Do serwera Łódź 1 dołączyli: <Snajper>, &Kasia, <a href='x'>."},
    {"control characters are dropped, a NUL does not end the text",
     {Kind::Joined, {Text("Ze\0n\tek\r\n\x7f\x81!", 12)}},
     "Nowy gracz",
     "Do serwera Łódź 1 dołączył Zenek!."},
    {"a long nick is cut",
     {Kind::Joined, {Text(40, 'x')}},
     "Nowy gracz",
     "Do serwera Łódź 1 dołączył xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…."},
};

INSTANTIATE_TEST_SUITE_P(Table, Texts, testing::ValuesIn(kTexts));

// The length 10 takes in the NUL and the line feed; without it the Text would end at "Stand" and
// the test would not reach the characters it is about.
TEST(NotificationText, TheListedNameLosesControlCharactersToo) {
    const NotificationTexts texts = NotificationText({Kind::Down, {}}, Text("Stand\0-in\n", 10));
    EXPECT_EQ(texts.body, PL("Serwer Stand-in przestał odpowiadać."));
}

// A line appears when its data is there. The full case gives six lines; with no lastStatus the
// reported name, map and players go, and with no secondsSinceAnswer the age goes too.
TEST(TrayTooltip, TellsNameMapPlayersStateAndAge) {
    ServerStatus status;
    status.reportedName = PL("Zorbalin stand-in – Łódź");
    status.mapName = "Timberland";
    status.playerCount = 11;
    status.maxPlayers = 24;
    EXPECT_EQ(TrayTooltip({.listedName = "Stand-in",
                           .lastStatus = status,
                           .shown = WatchShown::Answering,
                           .secondsSinceAnswer = 2}),
              PL("Zorbalin: Stand-in\nZorbalin stand-in – Łódź\nMapa: Timberland\nGracze: "
                 "11/24\nSerwer odpowiada\nOstatnia odpowiedź: 2 s temu"));
    EXPECT_EQ(TrayTooltip({.listedName = "Stand-in", .shown = WatchShown::Waiting}),
              PL("Zorbalin: Stand-in\nCzekam na pierwszą odpowiedź"));
    // With failures counted, the state line gives their number.
    EXPECT_EQ(
        TrayTooltip({.listedName = "X", .shown = WatchShown::NotAnswering, .failureCount = 3}),
        PL("Zorbalin: X\nBłędy połączenia: 3"));
}

// Units are cut, not rounded: 3599 s is 59 min, and 7620 s is 2 h with 420 s left, so 7 min. Hours
// keep their minutes even at 0, and a negative age is shown as 0 s.
TEST(TrayTooltip, AgeInSecondsMinutesAndHours) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 s temu"},       {59, "59 s temu"},        {60, "1 min temu"},
        {3599, "59 min temu"}, {3600, "1 h 0 min temu"}, {7620, "2 h 7 min temu"},
        {-5, "0 s temu"},  // a clock that went back
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(TimeAgo(seconds), text) << seconds;
    }
}

}  // namespace
