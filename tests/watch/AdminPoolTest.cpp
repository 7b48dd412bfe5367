// The administration's workers: a server's turn runs off the caller's
// thread with the worker's own register, and a server whose turn is still
// under way skips the next, as a poll under way does.
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "support/WorkingFolder.h"
#include "watch/AdminPool.h"

namespace {

using namespace std::chrono_literals;

// Gives the pool a factory that notes which thread called it, the lock being needed because
// several workers may call it at once. It keeps references, so the set and the mutex must outlive
// the pool; both tests declare them first.
AdminPool::MakeRegister Registers(std::set<std::thread::id>& madeOn, std::mutex& mutex) {
    return [&madeOn, &mutex] {
        const std::lock_guard lock(mutex);
        madeOn.insert(std::this_thread::get_id());
        return std::make_unique<reg::PlayerRegister>(std::filesystem::path("register.sqlite"));
    };
}

// Collects until at least the given number of turns has ended. A wait may yield fewer than are
// still missing, hence the loop, and whatever is taken is kept, so the result may hold more than
// was asked for.
std::vector<AdminPool::Finished> WaitFor(AdminPool& pool, std::size_t count) {
    std::vector<AdminPool::Finished> all;
    while (all.size() < count) {
        pool.waitFinished(std::chrono::steady_clock::now() + 10s);
        for (AdminPool::Finished& finished : pool.takeFinished()) {
            all.push_back(std::move(finished));
        }
    }
    return all;
}

TEST(AdminPool, AServerStillBusySkipsItsTurnWhileAnotherServerGoesOn) {
    WorkingFolder folder;
    std::set<std::thread::id> madeOn;
    std::mutex mutex;
    AdminPool pool(2, Registers(madeOn, mutex));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<std::thread::id> ranOn;
    // Holds one of the two workers until the test releases it, so server 0 stays busy for the
    // checks below without any sleeping.
    ASSERT_TRUE(pool.submit(0, [&](reg::PlayerRegister&) {
        ranOn.set_value(std::this_thread::get_id());
        released.wait();
        return std::vector<AdminReport>{{.kind = AdminReportKind::BanLifted, .banId = 7}};
    }));
    // Waits until the turn has really begun, so the next checks meet a running turn and not one
    // still queued.
    const std::thread::id worker = ranOn.get_future().get();
    EXPECT_NE(worker, std::this_thread::get_id()) << "off the watcher's thread";
    EXPECT_TRUE(pool.busy(0));
    EXPECT_FALSE(pool.submit(0, [](reg::PlayerRegister&) { return std::vector<AdminReport>{}; }))
        << "never two turns of one server at once";

    ASSERT_TRUE(pool.submit(1, [](reg::PlayerRegister&) { return std::vector<AdminReport>{}; }));
    // Server 0 is still held, so the one result that can arrive is server 1's.
    const std::vector<AdminPool::Finished> other = WaitFor(pool, 1);
    EXPECT_EQ(other[0].server, 1u) << "another server is not held up by a slow one";

    release.set_value();
    const std::vector<AdminPool::Finished> slow = WaitFor(pool, 1);
    EXPECT_EQ(slow[0].server, 0u);
    ASSERT_EQ(slow[0].reports.size(), 1u);
    EXPECT_EQ(slow[0].reports[0].banId, 7);
    EXPECT_FALSE(pool.busy(0));
    EXPECT_TRUE(pool.submit(0, [](reg::PlayerRegister&) { return std::vector<AdminReport>{}; }))
        << "its next turn, once the last ended";
    WaitFor(pool, 1);
    // The other worker may still be adding its id. Declared after the pool, the lock is let go
    // before the pool is destroyed, so a worker waiting for it can go on.
    const std::lock_guard lock(mutex);
    EXPECT_TRUE(madeOn.contains(worker)) << "each worker's register is made on its own thread";
}

TEST(AdminPool, WithoutWorkersATurnRunsAtOnceOnOneRegister) {
    WorkingFolder folder;
    std::set<std::thread::id> madeOn;
    std::mutex mutex;
    AdminPool pool(0, Registers(madeOn, mutex));
    std::vector<reg::PlayerRegister*> used;
    // Server 0 comes twice: a turn run inside submit has ended when it returns, so the server is
    // free again and the results can be taken without waiting.
    for (std::size_t server : {0u, 1u, 0u}) {
        EXPECT_TRUE(pool.submit(server, [&](reg::PlayerRegister& r) {
            used.push_back(&r);
            return std::vector<AdminReport>{};
        }));
    }
    EXPECT_EQ(pool.takeFinished().size(), 3u);
    ASSERT_EQ(used.size(), 3u);
    EXPECT_EQ(used[0], used[2]);
    EXPECT_EQ(used[0], used[1]);
}

// 50 servers logged in with the address lookup after every poll: 4 workers
// could not give each its turn within 10 s, every command ending with
// 700 ms of silence.
TEST(AdminPool, WorkersAreEnoughForEveryTurnWithinTheIntervalWithinABound) {
    // A turn is reckoned as 3 x 700 ms = 2.1 s. For 50 servers that makes 105 s of work every 10
    // s, 10.5 rounded up to 11; 200 servers every 3 s would come to 140, so the bound is returned
    // instead.
    EXPECT_EQ(AdminWorkersFor(0, 700ms, 10s), 0u) << "none administered";
    EXPECT_EQ(AdminWorkersFor(1, 700ms, 10s), 1u);
    EXPECT_EQ(AdminWorkersFor(50, 700ms, 10s), 11u) << "three time-outs a turn, every 10 s";
    EXPECT_EQ(AdminWorkersFor(200, 700ms, 3s), kMostAdminWorkers) << "bounded";
    EXPECT_EQ(AdminWorkersFor(3, 700ms, 300s), 1u) << "a long interval needs one";
}

}  // namespace
