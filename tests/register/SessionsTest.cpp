/*
 * Scripted polls, silences, crashes and closings are played against a real register file, and the
 * sessions it then gives back are compared with a table. Replay turns one Case into calls on a
 * PlayerRegister, in the order of its events, and reads the result back nick by nick as Session
 * rows that can be compared and printed. Times are seconds from the fixture's fixed moment, so
 * nothing depends on the machine's clock. The tests after the table check how an empty nick is
 * treated, the samples kept per minute and the averages by hour of the week.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "register/PlayerRegister.h"
#include "register/RegisterFixture.h"

namespace {

using namespace register_test;

// One thing that happens to the register, at a time in seconds.
struct Event {
    // Replay reads only the fields a kind needs: Answered takes `at`, `players` and `server`,
    // Unanswered takes `at`, `inARow` and `server`, End takes `at` alone. Crash and Read use none
    // of them, so their events in the table carry only the kind.
    enum Kind {
        Answered,    // a poll of `server` listed `players`
        Unanswered,  // the `inARow`-th poll in a row without an answer
        End,         // endSessions(): another server chosen, the window closing
        Crash,       // the program ends without closing its sessions
        Read,        // the window reads the register (no time passed in)
    };
    Kind kind;
    std::int64_t at = 0;
    std::vector<Player> players = {};
    int inARow = 0;
    // A pointer, not a copy: the server must outlive the event. End does not look at it, because
    // endSessions() closes the sessions of all servers at once.
    const reg::RegisterServer* server = &kServerX;
};

// Keeps the address of `server`, so pass one of the fixture's constants; a temporary would be gone
// before Replay reads it.
Event Poll(std::int64_t at, std::vector<Player> players,
           const reg::RegisterServer& server = kServerX) {
    return {.kind = Event::Answered, .at = at, .players = std::move(players), .server = &server};
}
// The register is told how many polls in a row went unanswered and the caller does the counting,
// for each server apart. When one server is down, its events run 1 to 6 even though the other
// server answers in between.
Event Silent(std::int64_t at, int inARow, const reg::RegisterServer& server = kServerX) {
    return {.kind = Event::Unanswered, .at = at, .inARow = inARow, .server = &server};
}

// A session as the register gives it back, in a form the table can spell.
struct Session {
    std::string nick;
    int number;
    std::int64_t start;
    std::int64_t end;
    bool open;
    // "X" or "Y", as Replay tells them apart; expected rows for kServerX can leave it out.
    std::string server = "X";

    // Compares all six fields, so a wrong number, server or open flag fails a case just as a wrong
    // time does.
    friend bool operator==(const Session&, const Session&) = default;
};

// Used by ToString when a case fails: {"B", 2, 0, 0, false} reads "B#2 on X 0..0 ended".
std::ostream& operator<<(std::ostream& out, const Session& s) {
    return out << s.nick << "#" << s.number << " on " << s.server << " " << s.start << ".." << s.end
               << (s.open ? " open" : " ended");
}

// One session to a line, so that the two lists in a failure message can be compared by eye; an
// empty list gives an empty string.
std::string ToString(const std::vector<Session>& sessions) {
    std::ostringstream out;
    for (const Session& s : sessions) {
        out << "\n  " << s;
    }
    return out.str();
}

struct Case {
    const char* why;
    std::vector<Event> events;
    std::vector<Session> expected;  // by nick, then start
};

// Plays one case on a register file of its own and returns what it recorded, in the order of
// Case::expected. The register is held by a pointer because a Crash event has to destroy it and
// open another on the same file.
std::vector<Session> Replay(const Case& c) {
    RegisterFolder folder;
    auto playerRegister = std::make_unique<reg::PlayerRegister>(folder.file);
    std::vector<std::string> nicks;
    for (const Event& event : c.events) {
        switch (event.kind) {
            case Event::Answered: {
                // Listed() takes an initializer list, which cannot be made from a vector, so the
                // slots are added one player at a time. An event without players stays an answered
                // poll with an empty list, which is not the same as a silent one.
                std::initializer_list<Player> none{};
                std::vector<PlayerSlot> listed = Listed(none);
                for (const Player& player : event.players) {
                    listed.push_back(Listed({player}).front());
                    // Sessions are read back by nick, so a nick has to be noted here to be looked
                    // at in the end.
                    nicks.push_back(player.nick);
                }
                playerRegister->answeredPoll(*event.server, At(event.at), listed);
                break;
            }
            case Event::Unanswered:
                playerRegister->unansweredPoll(*event.server, At(event.at), event.inARow);
                break;
            case Event::End:
                playerRegister->endSessions(At(event.at));
                break;
            case Event::Crash: {
                // What a crash leaves: the sessions open at that moment stay
                // open in the file. The register closes them as it goes, so
                // they are opened again behind its back.
                std::vector<std::string> open;
                {
                    RawFile raw(folder.file);
                    // The ids have to be read before the register is destroyed: closing it ends
                    // its sessions, and no row would have open = 1 after that.
                    open = raw.rows("SELECT id FROM sessions WHERE open = 1");
                }
                playerRegister.reset();
                RawFile raw(folder.file);
                for (const std::string& id : open) {
                    // Only the flag is put back. The end stays as the register stored it, and that
                    // is the last time seen which the crash cases expect.
                    raw.exec("UPDATE sessions SET open = 1 WHERE id = " + id);
                }
                playerRegister = std::make_unique<reg::PlayerRegister>(folder.file);
                break;
            }
            case Event::Read:
                // The result is dropped; what matters is that a read happens before the first poll
                // after a crash, without a time from which to judge the sessions left open.
                playerRegister->findPlayers("");
                break;
        }
    }
    // A nick listed in three polls was noted three times, and its sessions would be returned three
    // times over. std::unique removes only neighbours, so the sort has to come first; it also
    // gives the order by nick.
    std::sort(nicks.begin(), nicks.end());
    nicks.erase(std::unique(nicks.begin(), nicks.end()), nicks.end());
    std::vector<Session> sessions;
    for (const std::string& nick : nicks) {
        auto recorded = playerRegister->sessions(PL(nick));
        // The register gives the newest session first, while the table lists them by start.
        std::reverse(recorded.begin(), recorded.end());
        for (const reg::SessionRecord& r : recorded) {
            // Times go back to seconds from kBase, so At(3) reads as 3. The port alone tells the
            // servers apart: 26001 is X, anything else Y.
            sessions.push_back({.nick = cp1250::ToUtf8(r.nick),
                                .number = r.playerNumber,
                                .start = std::chrono::system_clock::to_time_t(r.start) - kBase,
                                .end = std::chrono::system_clock::to_time_t(r.end) - kBase,
                                .open = r.open,
                                .server = r.server.port == kServerX.port ? "X" : "Y"});
        }
    }
    // A case also fails when the register had something to complain of. After a Crash this asks
    // the new register, not the one destroyed.
    EXPECT_EQ(playerRegister->takeNotice(), std::nullopt) << c.why;
    return sessions;
}

TEST(RegisterSessions, FollowNicksThroughPolls) {
    // An expected row is nick, number, start, end, open and, for the second server, "Y". The end
    // is the last poll that listed the nick, not the one that closed the session: B seen at 0 and
    // missing at 3 and 6 gives 0..0, ended. The crash cases return after 6 seconds, where the
    // session goes on, and after 600, where it does not; the limit between the two is not fixed
    // here.
    const std::vector<Case> cases = {
        {"a join starts a session, the next poll carries it on",
         {Poll(0, {{"A", 1}}), Poll(3, {{"A", 1}, {"B", 2}})},
         {{"A", 1, 0, 3, true}, {"B", 2, 3, 3, true}}},
        {"missing from two answered polls ends it, at the last time seen",
         {Poll(0, {{"A", 1}, {"B", 2}}), Poll(3, {{"A", 1}}), Poll(6, {{"A", 1}})},
         {{"A", 1, 0, 6, true}, {"B", 2, 0, 0, false}}},
        {"missing from one poll does not end it",
         {Poll(0, {{"A", 1}, {"B", 2}}), Poll(3, {{"A", 1}}), Poll(6, {{"A", 1}, {"B", 2}})},
         {{"A", 1, 0, 6, true}, {"B", 2, 0, 6, true}}},
        {"a rejoin after leaving is a new session",
         {Poll(0, {{"B", 2}}), Poll(3, {}), Poll(6, {}), Poll(9, {{"B", 4}})},
         {{"B", 2, 0, 0, false}, {"B", 4, 9, 9, true}}},
        {"a number reused by another nick: the nick is the player, not the number",
         {Poll(0, {{"A", 1}, {"B", 2}}), Poll(3, {{"A", 1}, {"C", 2}}),
          Poll(6, {{"A", 1}, {"C", 2}})},
         {{"A", 1, 0, 6, true}, {"B", 2, 0, 0, false}, {"C", 2, 3, 6, true}}},
        {"a map change renumbers the players: same sessions, new numbers",
         {Poll(0, {{"A", 1}, {"B", 2}}), Poll(3, {{"B", 1}, {"A", 2}})},
         {{"A", 2, 0, 3, true}, {"B", 1, 0, 3, true}}},
        {"five silent polls end nothing",
         {Poll(0, {{"A", 1}}), Silent(3, 1), Silent(6, 2), Silent(9, 3), Silent(12, 4),
          Silent(15, 5), Poll(18, {{"A", 1}})},
         {{"A", 1, 0, 18, true}}},
        {"the sixth silent poll ends every session, at its last time seen",
         {Poll(0, {{"A", 1}, {"B", 2}}), Silent(3, 1), Silent(6, 2), Silent(9, 3), Silent(12, 4),
          Silent(15, 5), Silent(18, 6), Poll(21, {{"A", 1}})},
         {{"A", 1, 0, 0, false}, {"A", 1, 21, 21, true}, {"B", 2, 0, 0, false}}},
        {"silent polls between answers do not count as polls the nick missed",
         {Poll(0, {{"A", 1}, {"B", 2}}), Poll(3, {{"A", 1}}), Silent(6, 1), Silent(9, 2),
          Poll(12, {{"A", 1}, {"B", 2}})},
         {{"A", 1, 0, 12, true}, {"B", 2, 0, 12, true}}},
        {"choosing another server ends the sessions of the one before",
         {Poll(0, {{"A", 1}}), {.kind = Event::End, .at = 3}, Poll(6, {{"A", 1}}, kServerY)},
         {{"A", 1, 0, 0, false}, {"A", 1, 6, 6, true, "Y"}}},
        {"a poll of another server leaves the first one's sessions to their own polls",
         {Poll(0, {{"A", 1}}), Poll(3, {{"A", 1}}, kServerY), Silent(6, 1), Poll(9, {{"B", 2}})},
         {{"A", 1, 0, 0, true}, {"A", 1, 3, 3, true, "Y"}, {"B", 2, 9, 9, true}}},
        {"two servers polled in turn: each one's polls decide its own sessions",
         {Poll(0, {{"A", 1}, {"B", 2}}), Poll(1, {{"C", 1}}, kServerY), Poll(3, {{"A", 1}}),
          Poll(4, {{"C", 1}, {"B", 3}}, kServerY), Poll(6, {{"A", 1}}),
          Poll(7, {{"C", 1}, {"B", 3}}, kServerY)},
         {{"A", 1, 0, 6, true},
          {"B", 2, 0, 0, false},
          {"B", 3, 4, 7, true, "Y"},
          {"C", 1, 1, 7, true, "Y"}}},
        {"one server down ends its sessions alone; the other's go on",
         {Poll(0, {{"A", 1}}), Poll(1, {{"B", 1}}, kServerY), Silent(3, 1, kServerY),
          Silent(6, 2, kServerY), Silent(9, 3, kServerY), Silent(12, 4, kServerY),
          Silent(15, 5, kServerY), Poll(16, {{"A", 1}}), Silent(18, 6, kServerY),
          Poll(19, {{"A", 1}})},
         {{"A", 1, 0, 19, true}, {"B", 1, 1, 1, false, "Y"}}},
        {"a silent poll of a server never answered ends nothing",
         {Poll(0, {{"A", 1}}), Silent(3, 6, kServerY), Poll(6, {{"A", 1}})},
         {{"A", 1, 0, 6, true}}},
        {"closing ends the sessions of every server",
         {Poll(0, {{"A", 1}}), Poll(1, {{"B", 1}}, kServerY), {.kind = Event::End, .at = 3}},
         {{"A", 1, 0, 0, false}, {"B", 1, 1, 1, false, "Y"}}},
        {"two slots with one nick are one player, the first slot counts",
         {Poll(0, {{"A", 1}, {"A", 5}})},
         {{"A", 1, 0, 0, true}}},
        {"sessions a crashed program left open end at their last time seen",
         {Poll(0, {{"A", 1}, {"B", 2}}), {.kind = Event::Crash}, Poll(600, {{"A", 1}})},
         {{"A", 1, 0, 0, false}, {"A", 1, 600, 600, true}, {"B", 2, 0, 0, false}}},
        {"after a crash the window may read first; the first poll still closes them",
         {Poll(0, {{"A", 1}}),
          {.kind = Event::Crash},
          {.kind = Event::Read},
          Poll(600, {{"B", 2}})},
         {{"A", 1, 0, 0, false}, {"B", 2, 600, 600, true}}},
        {"a program restarted at once carries on the sessions still going",
         {Poll(0, {{"A", 1}, {"B", 2}}),
          {.kind = Event::Crash},
          Poll(6, {{"A", 1}}),
          Poll(9, {{"A", 1}})},
         {{"A", 1, 0, 9, true}, {"B", 2, 0, 0, false}}},
        {"closing the program ends the sessions it follows",
         {Poll(0, {{"A", 1}}), {.kind = Event::End, .at = 3}, Poll(6, {{"A", 1}})},
         {{"A", 1, 0, 0, false}, {"A", 1, 6, 6, true}}},
    };
    for (const Case& c : cases) {
        const std::vector<Session> sessions = Replay(c);
        EXPECT_EQ(sessions, c.expected)
            << c.why << "\ngot:" << ToString(sessions) << "\nexpected:" << ToString(c.expected);
    }
}

// Searching for an empty text finds all players, so a count of 1 shows that the slot without a
// nick left no player behind, and openSessions() that it left no session either.
TEST(RegisterSessions, AnEmptyNickIsNoPlayer) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    playerRegister.answeredPoll(kServerX, At(0), Listed({{"", 1}, {"A", 2}}));
    EXPECT_EQ(playerRegister.findPlayers("").size(), 1u);
    EXPECT_EQ(playerRegister.openSessions(), 1u);
}

// One row per minute: the highest count of the minute and the last.
TEST(RegisterCounts, OneSampleAMinute) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    // kBase is 40 seconds into a minute, so this is 20 and At(20) falls on a whole minute. The
    // polls at +0, +20 and +40 then share one sample, and +60 begins the next.
    const std::int64_t minute = 60 - kBase % 60;  // the start of a minute
    playerRegister.answeredPoll(kServerX, At(minute), Listed({{"A", 1}, {"B", 2}}));
    playerRegister.answeredPoll(kServerX, At(minute + 20),
                                Listed({{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}}));
    playerRegister.answeredPoll(kServerX, At(minute + 40), Listed({{"A", 1}, {"B", 2}, {"C", 3}}));
    playerRegister.answeredPoll(kServerX, At(minute + 60), Listed({{"A", 1}}));
    playerRegister.answeredPoll(kServerY, At(minute + 70), Listed({}));

    // Both ends of the span belong to it: the second sample starts exactly at its end and is still
    // returned.
    const auto samples = playerRegister.counts(kServerX, At(minute), At(minute + 60));
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].minute, At(minute));
    // The first minute saw 2, 4 and then 3 players, so highest and last differ; a sample that kept
    // only one of them would fail here.
    EXPECT_EQ(samples[0].highest, 4);
    EXPECT_EQ(samples[0].last, 3);
    EXPECT_EQ(samples[1].minute, At(minute + 60));
    EXPECT_EQ(samples[1].highest, 1);
    EXPECT_EQ(samples[1].last, 1);
    // From the middle of a minute: that minute is in; before it nothing.
    EXPECT_EQ(playerRegister.counts(kServerX, At(minute + 61), At(minute + 3600)).size(), 1u);
    EXPECT_TRUE(playerRegister.counts(kServerX, At(minute - 3600), At(minute - 1)).empty());
    // A poll that found the server empty leaves a sample of 0, not a gap.
    EXPECT_EQ(playerRegister.counts(kServerY, At(0), At(3600)).front().highest, 0);
}

// Averages by the hour of the local week, whatever the machine's zone.
TEST(RegisterCounts, BusiestHoursAverageEachHourOfTheWeek) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    // Two slots with one nick are one player to the register, so each slot gets a nick of its own,
    // P0, P1 and so on, in place of the shared one.
    auto players = [](int n) {
        std::vector<PlayerSlot> listed;
        for (int i = 0; i < n; ++i) {
            listed.push_back(Listed({{"P", i}}).front());
            listed.back().nick = Text::FromBytes("P" + std::to_string(i));
        }
        return listed;
    };
    // The same hour of two weeks, and another hour.
    playerRegister.answeredPoll(kServerX, At(0), players(4));
    // Exactly a week after the first poll, so both fall on the same weekday and hour: 4 and 6
    // players average 5.0.
    playerRegister.answeredPoll(kServerX, At(7 * kDay), players(6));
    playerRegister.answeredPoll(kServerX, At(7 * kDay + 5 * 3600), players(3));
    // An hour that saw the server empty, beside the hours nothing saw.
    playerRegister.answeredPoll(kServerX, At(2 * 3600), players(0));

    auto slot = [](std::int64_t at) {
        const std::time_t time = kBase + at;
        // std::localtime returns a pointer to storage that the next call may overwrite, hence the
        // copy.
        const std::tm local = *std::localtime(&time);
        // tm_wday counts from Sunday as 0, the register's week from Monday: Thursday 4 becomes 3
        // and Sunday 0 becomes 6.
        return std::pair<int, int>((local.tm_wday + 6) % 7, local.tm_hour);
    };
    std::map<std::pair<int, int>, std::optional<double>> expected = {
        {slot(0), 5.0}, {slot(7 * kDay + 5 * 3600), 3.0}, {slot(2 * 3600), 0.0}};
    const auto hours = playerRegister.busiestHours(kServerX);
    ASSERT_EQ(hours.size(), 7u);
    for (int day = 0; day < 7; ++day) {
        ASSERT_EQ(hours[day].size(), 24u);
        for (int hour = 0; hour < 24; ++hour) {
            // None where nothing was seen.
            EXPECT_EQ(hours[day][hour], expected[std::pair(day, hour)]) << day << " " << hour;
        }
    }
}

}  // namespace
