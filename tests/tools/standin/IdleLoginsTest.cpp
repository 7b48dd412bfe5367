/*
 * Runs one IdleLogins through a single timeline of hand-made time points, so expiry is decided by
 * arithmetic on t0 and the test neither sleeps nor reads a clock.
 */
#include "standin/IdleLogins.h"

#include <gtest/gtest.h>

namespace standin {
namespace {

using namespace std::chrono_literals;

TEST(IdleLogins, AUseWithinTheIdleTimeRenewsTheLoginAndALaterOneFindsItGone) {
    const IdleLogins::TimePoint t0{1000h};
    IdleLogins logins(60s);
    EXPECT_FALSE(logins.use("127.0.0.1:5000", t0)) << "never logged in";

    logins.logIn("127.0.0.1:5000", t0);
    EXPECT_TRUE(logins.use("127.0.0.1:5000", t0 + 59s));
    // 118s is past 60s from the login but only 59s after the previous use.
    EXPECT_TRUE(logins.use("127.0.0.1:5000", t0 + 118s)) << "the use renewed it";
    EXPECT_FALSE(logins.use("127.0.0.1:5001", t0 + 118s)) << "logins are per port";
    EXPECT_FALSE(logins.use("127.0.0.1:5000", t0 + 178s)) << "exactly the idle time is too long";
    EXPECT_FALSE(logins.use("127.0.0.1:5000", t0 + 179s)) << "and forgotten, not renewed";

    logins.logIn("127.0.0.1:5000", t0 + 300s);
    EXPECT_TRUE(logins.use("127.0.0.1:5000", t0 + 301s)) << "a new login";
}

}  // namespace
}  // namespace standin
