// One server followed through its polls: down, back and joined as the tray
// decides them, and what zorbalin-watch adds (the watch list, full, empty),
// over a stepped clock.
#include <gtest/gtest.h>

#include <vector>

#include "status/WatchedServer.h"

namespace {

using namespace std::chrono_literals;

struct Player {
    const char* id;
    const char* nick;
};

// The count is taken from the list, so status and slots cannot disagree. The default of 16 places
// keeps these short lists from filling the server; the tests of Full pass 2 instead.
PollOutcome Answer(const std::vector<Player>& players, int maxPlayers = 16) {
    ServerStatus status;
    status.reportedName = "IGI Server";
    status.mapName = "Sandstorm";
    status.playerCount = static_cast<std::int32_t>(players.size());
    status.maxPlayers = maxPlayers;
    PollOutcome outcome{.result = PollResult::Answer, .status = status};
    for (const Player& player : players) {
        PlayerSlot& slot = outcome.players.emplace_back();
        slot.id = player.id;
        slot.nick = player.nick;
    }
    return outcome;
}

// The problem text is what the server's lastProblem must hold after the poll.
PollOutcome Silence() {
    return {.result = PollResult::NoAnswer, .problem = "no answer within 700 ms"};
}

PollOutcome Closed() {
    return {.result = PollResult::Failure, .problem = "port unreachable"};
}

// Drops nicks and downFor, for checks where just the kinds and their order count.
std::vector<WatchEventKind> Kinds(const std::vector<WatchEvent>& events) {
    std::vector<WatchEventKind> kinds;
    for (const WatchEvent& event : events) {
        kinds.push_back(event.kind);
    }
    return kinds;
}

// Polls every 10 s from an arbitrary start.
class Polls {
public:
    // The rules stay fixed for the life of the object; a test that needs others makes a new Polls,
    // which also starts with a fresh server.
    explicit Polls(WatchRules rules) : m_rules(std::move(rules)) {}
    std::vector<WatchEvent> poll(const PollOutcome& outcome,
                                 std::chrono::seconds every = std::chrono::seconds(10)) {
        // The clock moves before the poll, so `every` is the gap since the previous one, and the
        // first poll falls at 10 s.
        m_now += every;
        return TakePoll(server, outcome, m_rules, m_now);
    }
    // Public because TakePoll updates it in place and the tests read shown and lastProblem from it
    // between polls.
    WatchedServer server;

private:
    WatchRules m_rules;
    WatchClock::time_point m_now{};
};

TEST(WatchedServer, DownIsToldOnceAtTheSixthUnansweredPollAndBackOnceAtTheAnswer) {
    Polls polls({});
    EXPECT_TRUE(polls.poll(Answer({{"1", "Zorba"}})).empty());
    // Stops one short of the limit, so the next silent poll is the one that reaches it. Odd rounds
    // are silent and even ones closed, so neither kind could reach the limit alone.
    for (int i = 1; i < kPollsWithoutAnswerUntilDown; ++i) {
        EXPECT_TRUE(polls.poll(i % 2 ? Silence() : Closed()).empty())
            << "silence and a closed port count alike, poll " << i;
    }
    const std::vector<WatchEvent> down = polls.poll(Silence());
    EXPECT_EQ(Kinds(down), std::vector<WatchEventKind>{WatchEventKind::Down});
    EXPECT_EQ(polls.server.shown, WatchShown::Down);
    EXPECT_EQ(polls.server.lastProblem, "no answer within 700 ms") << "the log says why";
    EXPECT_TRUE(polls.poll(Closed()).empty()) << "down is told once";
    const std::vector<WatchEvent> back = polls.poll(Answer({{"1", "Zorba"}}));
    EXPECT_EQ(Kinds(back), std::vector<WatchEventKind>{WatchEventKind::Back});
    // The last answer came at 10 s and this one at 90 s, so the time down runs from the last
    // answer and not from the Down notice at 70 s.
    EXPECT_EQ(back.front().downFor, std::chrono::seconds(80))
        << "since the last answer: seven polls without one, 10 s apart, and this";
    EXPECT_TRUE(polls.poll(Answer({{"1", "Zorba"}})).empty());
    EXPECT_EQ(polls.server.shown, WatchShown::Answering);
}

TEST(WatchedServer, TheWatchListPicksFromTheTraysJoinsWhateverTheJoinSwitch) {
    struct Case {
        bool joins;
        std::vector<WatchEvent> expected;
        const char* why;
    };
    // "ZORBA" in the list has to match "zorba" in the answer, so case is ignored. The events are
    // compared in order: Joined comes before Watched.
    const Case cases[] = {
        {false,
         {{.kind = WatchEventKind::Watched, .nicks = {"zorba"}}},
         "joins off: only the watched nick"},
        {true,
         {{.kind = WatchEventKind::Joined, .nicks = {"Kowal"}},
          {.kind = WatchEventKind::Watched, .nicks = {"zorba"}}},
         "joins on: the others, and the watched nick once, as such"},
    };
    // A new Polls for each row, or the second would already know the players of the first.
    for (const Case& c : cases) {
        Polls polls({.events = {.joins = c.joins}, .watchlist = {"ZORBA", "Nobody"}});
        EXPECT_TRUE(polls.poll(Answer({{"3", "Zorba2"}})).empty())
            << "who plays at the start is no news: " << c.why;
        EXPECT_EQ(polls.poll(Answer({{"3", "Zorba2"}, {"4", "Kowal"}, {"5", "zorba"}})), c.expected)
            << c.why;
        EXPECT_TRUE(polls.poll(Answer({{"3", "Zorba2"}, {"4", "Kowal"}, {"5", "zorba"}})).empty())
            << c.why;
    }
    // Only a watched nick joins: one event, not the same sentence twice.
    Polls polls({.events = {.joins = true}, .watchlist = {"Zorba"}});
    // Sets an empty base; without it Zorba would be among those playing at the start and no news.
    polls.poll(Answer({}));
    EXPECT_EQ(polls.poll(Answer({{"1", "Zorba"}})),
              (std::vector<WatchEvent>{{.kind = WatchEventKind::Watched, .nicks = {"Zorba"}}}));
}

// The base is set at 10 s and A is told at 20 s, which starts the period. B (30 s) and C (40 s)
// wait. The answer at 50 s has no new player; the 30 s now past are what release both.
TEST(WatchedServer, JoinsWithinTheQuietPeriodComeTogetherAfterIt) {
    Polls polls({.events = {.joins = true}, .watchlist = {}});
    polls.poll(Answer({}));
    EXPECT_EQ(polls.poll(Answer({{"1", "A"}})).size(), 1u);
    EXPECT_TRUE(polls.poll(Answer({{"1", "A"}, {"2", "B"}})).empty()) << "10 s after a notice";
    EXPECT_TRUE(polls.poll(Answer({{"1", "A"}, {"2", "B"}, {"3", "C"}})).empty());
    EXPECT_EQ(polls.poll(Answer({{"1", "A"}, {"2", "B"}, {"3", "C"}})),
              (std::vector<WatchEvent>{{.kind = WatchEventKind::Joined, .nicks = {"B", "C"}}}))
        << "30 s after the last notice";
}

// Full is a change, not a state: the server must be seen with a free place first. With 2 places,
// one player and then two tells it, while two at the first answer does not.
TEST(WatchedServer, FullIsToldWhenItFillsButNotAtTheStartOrAfterAComeback) {
    Polls polls({.events = {.full = true}, .watchlist = {}});
    EXPECT_TRUE(polls.poll(Answer({{"1", "A"}, {"2", "B"}}, 2)).empty()) << "full at the start";
    EXPECT_TRUE(polls.poll(Answer({{"1", "A"}}, 2)).empty());
    EXPECT_EQ(Kinds(polls.poll(Answer({{"1", "A"}, {"3", "C"}}, 2))),
              std::vector<WatchEventKind>{WatchEventKind::Full});
    EXPECT_TRUE(polls.poll(Answer({{"1", "A"}, {"3", "C"}}, 2)).empty()) << "still full";
    // Enough silent polls to bring the server down, so the next answer is a comeback and sets a
    // new base.
    for (int i = 0; i < kPollsWithoutAnswerUntilDown; ++i) {
        polls.poll(Silence());
    }
    // One of two places taken, so that the next answer is the one that fills the server.
    polls.poll(Answer({{"1", "A"}}, 2));
    EXPECT_EQ(Kinds(polls.poll(Answer({{"1", "A"}, {"3", "C"}}, 2))),
              std::vector<WatchEventKind>{WatchEventKind::Full})
        << "after the comeback's first answer it is news again";

    Polls off({});
    off.poll(Answer({{"1", "A"}}, 2));
    EXPECT_TRUE(off.poll(Answer({{"1", "A"}, {"2", "B"}}, 2)).empty()) << "off by default";
}

// The period runs from the first answer without players: 4 min + 50 s + 10 s is exactly 5 min, and
// that is enough. The silent poll in the middle adds its time too.
TEST(WatchedServer, EmptyIsToldOnceAfterItsMinutesOfAnswersWithoutPlayers) {
    Polls polls({.events = {.emptyMinutes = 5}, .watchlist = {}});
    polls.poll(Answer({{"1", "A"}}));
    polls.poll(Answer({}));  // empty since here
    EXPECT_TRUE(polls.poll(Answer({}), 4min).empty()) << "4 minutes";
    EXPECT_TRUE(polls.poll(Silence(), 50s).empty()) << "a silent poll does not end the period";
    EXPECT_EQ(Kinds(polls.poll(Answer({}), 10s)),
              std::vector<WatchEventKind>{WatchEventKind::Empty});
    // Another ten minutes would cover the period twice, so this shows that it does not repeat
    // while the server stays empty.
    EXPECT_TRUE(polls.poll(Answer({}), 10min).empty()) << "told once";
    polls.poll(Answer({{"1", "A"}}));
    polls.poll(Answer({}));
    EXPECT_EQ(Kinds(polls.poll(Answer({}), 5min)),
              std::vector<WatchEventKind>{WatchEventKind::Empty})
        << "a player in between starts it anew";

    // Default rules have 0 minutes, which must mean no notice at all rather than one at the first
    // empty answer.
    Polls off({});
    off.poll(Answer({}));
    EXPECT_TRUE(off.poll(Answer({}), 24h).empty()) << "0 minutes: off";
}

}  // namespace
