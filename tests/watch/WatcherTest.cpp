// Every server on its own schedule: the polls spread over the first interval,
// each server every interval, and never one poll waiting for another's.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

#include "watch/Watcher.h"

namespace {

using namespace std::chrono_literals;

// The host is the same for all, so the port tells the servers apart: Servers(3) gives ports 1000,
// 1001 and 1002.
std::vector<ServerAddress> Servers(int count) {
    std::vector<ServerAddress> servers;
    for (int i = 0; i < count; ++i) {
        servers.push_back({.host = "10.0.0.1", .port = 1000 + i, .name = {}});
    }
    return servers;
}

QueryResult Silence() {
    QueryResult result;
    result.outcome = {QueryFailure::NoAnswer, "no answer within 700 ms"};
    return result;
}

TEST(Watcher, TwoHundredServersAreEachPolledEveryIntervalSpreadOverIt) {
    std::map<std::int32_t, std::vector<WatchClock::time_point>> polls;
    WatchClock::time_point now{};
    // With 0 threads the probe is expected to run inside step() itself, which is why `polls` and
    // `now` need no lock here.
    PollPool pool(0, [&](const ServerAddress& server, LookUpHold) {
        polls[server.port].push_back(now);
        return Silence();
    });
    int downs = 0;
    Watcher watcher(
        Servers(200), 10s, {}, pool,
        [&](const ServerAddress&, const WatchedServer&, const WatchEvent& event) {
            downs += event.kind == WatchEventKind::Down ? 1 : 0;
        },
        now);
    std::size_t polled = 0;
    // Time is simulated: `now` jumps to the moment step() asks for next, so the 60 s pass without
    // sleeping. At one poll every 10 s that makes six for each server.
    while (now < WatchClock::time_point{} + 60s) {
        const WatchClock::time_point next = watcher.step(now);
        std::size_t all = 0;
        for (const auto& [port, times] : polls) {
            all += times.size();
        }
        EXPECT_LE(all - polled, 1u) << "one server due at a time, never a burst of all 200";
        polled = all;
        EXPECT_GT(next, now);
        EXPECT_LE(next - now, 50ms) << "200 servers over 10 s: one is due every 50 ms";
        now = next;
    }
    ASSERT_EQ(polls.size(), 200u);
    for (const auto& [port, times] : polls) {
        ASSERT_EQ(times.size(), 6u) << "port " << port;
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_EQ(times[i] - times[i - 1], 10s) << "port " << port;
        }
    }
    EXPECT_EQ(downs, 200) << "each server down once, at its sixth silent poll";
}

TEST(Watcher, PollsRunSideBySideAndAServerStillBeingPolledSkipsItsTurn) {
    // Every probe waits until all three are under way at once: polls that
    // waited for each other would never get there (and give up after 10 s).
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    bool release = false;
    bool allTogether = true;
    PollPool pool(3, [&](const ServerAddress&, LookUpHold) {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        // The wait stands before `&& allTogether` so that it runs even when an earlier probe has
        // already failed; one time-out leaves the flag false for good.
        allTogether = changed.wait_for(lock, 10s, [&] { return started >= 3; }) && allTogether;
        changed.wait(lock, [&] { return release; });
        return Silence();
    });
    WatchClock::time_point now{};
    Watcher watcher(
        Servers(3), 3s, {}, pool, [](auto&&...) {}, now);
    // After one full interval the first turn of all three servers has come, wherever in the
    // interval each was placed.
    watcher.step(now + 3s);
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 10s, [&] { return started >= 3; });
    }
    EXPECT_EQ(watcher.polling(), 3u);
    watcher.step(now + 6s);
    EXPECT_EQ(watcher.polling(), 3u) << "due again while under way: the turn is skipped";
    {
        // The flag is set under the mutex, or a probe that had just tested it and was about to
        // sleep could miss the notification.
        const std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    // The wait uses the real clock, while step() is given the same simulated 6 s each time:
    // finished polls are collected, and no new turn comes due. A hundred waits of up to 100 ms
    // bound the loop at about 10 s.
    for (int i = 0; i < 100 && watcher.polling() > 0; ++i) {
        watcher.wait(std::chrono::steady_clock::now() + 100ms);
        watcher.step(now + 6s);
    }
    EXPECT_EQ(watcher.polling(), 0u);
    EXPECT_TRUE(allTogether);
    EXPECT_EQ(started, 3) << "no poll queued behind one under way";
}

TEST(Watcher, AServerWhoseNameIsStillBeingLookedUpSkipsItsTurn) {
    // Server 0's look-ups never end in time: each goes on, holding what its
    // poll gave it, until the test lets them go.
    std::vector<LookUpHold> stillLookingUp;
    std::vector<std::int32_t> polled;
    PollPool pool(0, [&](const ServerAddress& server, LookUpHold hold) {
        polled.push_back(server.port);
        if (server.port == 1000) {
            // Keeping the hold alive is what marks the look-up as still running, although the poll
            // itself returns its silence at once.
            stillLookingUp.push_back(std::move(hold));
        }
        return Silence();
    });
    WatchClock::time_point now{};
    Watcher watcher(
        Servers(2), 3s, {}, pool, [](auto&&...) {}, now);
    // Turns at 3, 6 and 9 s: port 1001 is polled at each, port 1000 only at the first.
    for (int turn = 1; turn <= 3; ++turn) {
        watcher.step(now + turn * 3s);
    }
    EXPECT_EQ(stillLookingUp.size(), 1u) << "one look-up under way at a time";
    EXPECT_EQ(std::count(polled.begin(), polled.end(), 1001), 3) << "the other server polled";
    // Destroying the hold ends the look-up, so the turn at 12 s gives port 1000 its second poll.
    stillLookingUp.clear();
    watcher.step(now + 12s);
    EXPECT_EQ(std::count(polled.begin(), polled.end(), 1000), 2) << "polled once it ended";
}

TEST(PollPool, ThreadsAreEnoughForEveryPollWithinTheIntervalWithinABound) {
    EXPECT_EQ(PollThreadsFor(2, 700ms, 10s), 2u) << "no more threads than servers";
    // 200 servers × 0.7 s × 2 / 10 s is 28, and the expected figure is one above it.
    EXPECT_EQ(PollThreadsFor(200, 700ms, 10s), 29u) << "200 silent servers every 10 s, twice over";
    EXPECT_EQ(PollThreadsFor(200, 700ms, 3s), kMostPollThreads) << "bounded";
    // Here the load alone would need less than one thread (20 × 0.7 s × 2 / 300 s is about 0.09),
    // so the 4 is a floor. The first case shows that the number of servers still caps it.
    EXPECT_EQ(PollThreadsFor(20, 700ms, 300s), 4u) << "a few, for slow look-ups";
}

}  // namespace
