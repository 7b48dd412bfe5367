// The command-line programs look a host name up once, within their time-out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "channel/SocketErrors.h"
#include "channel/SocketFailure.h"
#include "query/NameLookup.h"

namespace {

using namespace std::chrono_literals;

// One host name and what ResolveWithin must make of it. The number of look-ups tells the two kinds
// of name apart: 0 where the text is handed on as it came, 1 where the look-up's address replaces
// it.
struct LookupCase {
    const char* why;
    Text host;
    // An empty optional is what a look-up out of time gives, so the case of the empty name expects
    // an optional that holds an empty Text, not an empty optional.
    std::optional<Text> handed;  // to the channel
    int lookUps;
};

TEST(ResolveWithin, LooksUpANameOnceAndLeavesWhatTheChannelReadsItself) {
    const std::vector<LookupCase> cases = {
        {"a dotted address needs no look-up", "10.0.0.1", Text("10.0.0.1"), 0},
        {"leading zeros are the channel's to read", "010.000.000.001", Text("010.000.000.001"), 0},
        {"the channel knows localhost itself", "LocalHost", Text("LocalHost"), 0},
        {"the empty name is the channel's to refuse", "", Text(), 0},
        {"the unspecified address is the channel's to refuse", "0.0.0.0", Text("0.0.0.0"), 0},
        {"a name becomes its address", "igi2.example.net", Text("192.0.2.17"), 1},
        {"a name that looks nearly dotted is a name", "10.0.0", Text("192.0.2.17"), 1},
    };
    for (const LookupCase& c : cases) {
        // Atomic because the look-up may run on another thread than the one that reads the count.
        // The lambda returns at once, so the 10 s bound is not reached and the reference it holds
        // stays valid.
        std::atomic<int> lookUps{0};
        const auto handed = ResolveWithin(c.host, 10s, [&lookUps](const Text&) {
            ++lookUps;
            return 0xC0000211u;  // 192.0.2.17
        });
        EXPECT_EQ(handed, c.handed) << c.why;
        EXPECT_EQ(lookUps.load(), c.lookUps) << c.why;
    }
}

TEST(ResolveWithin, AFailedLookUpThrowsItsFailure) {
    try {
        // The return type is spelled out because a body that only throws would be deduced as void.
        ResolveWithin("no.such.example", 10s, [](const Text&) -> std::uint32_t {
            throw SocketFailure(socket_error::kHostNotFound);
        });
        ADD_FAILURE() << "the failure did not come through";
    } catch (const SocketFailure& failure) {
        EXPECT_EQ(failure.code(), socket_error::kHostNotFound);
    }
}

// The system's look-up may take many seconds to give up; the program waits
// no longer than its time-out.
TEST(ResolveWithin, ALookUpThatDoesNotEndWithinTheBoundGivesNothing) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The shared future is captured by value, so the look-up given up on can go on waiting without
    // touching this test's locals.
    const auto handed = ResolveWithin("slow.example", 50ms, [released](const Text&) {
        released.wait();
        return 0xC0000211u;
    });
    EXPECT_FALSE(handed);
    release.set_value();
}

// The exporter counts the look-ups' threads by what they hold: a look-up
// given up on still holds it, until its thread has really ended.
TEST(ResolveWithin, TheLookUpsThreadKeepsItsHoldUntilItEnds) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto hold = std::make_shared<int>(0);
    // Watches the hold without owning a share in it.
    const std::weak_ptr<int> held = hold;
    const auto handed = ResolveWithin(
        "slow.example", 10ms,
        [released](const Text&) {
            released.wait();
            return 0xC0000211u;
        },
        std::move(hold));
    // The only strong reference was moved into the call. A copy left in this test would keep the
    // weak pointer from expiring, and the last check could not pass.
    EXPECT_FALSE(handed);
    EXPECT_FALSE(held.expired()) << "let go while the look-up still runs";
    release.set_value();
    // The thread cannot be joined from here, so its end is polled for, in up to 5000 sleeps of at
    // least 1 ms.
    for (int i = 0; i < 5000 && !held.expired(); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(held.expired()) << "kept after the look-up ended";
}

}  // namespace
