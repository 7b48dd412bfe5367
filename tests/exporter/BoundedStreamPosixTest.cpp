// A connection's time counts from its accept: one that waited for a worker
// longer than the I/O time-out is given no time anew when a worker takes it.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>

#include "exporter/BoundedStream.h"
#include "exporter/HeadDeadline.h"

namespace {

using namespace std::chrono_literals;

// What read() gives on a connection whose client sends nothing, accepted
// `waited` before a worker took it, with a time-out of a minute; nothing
// when it still waits after `bound` (only a failing test waits that long).
std::optional<ssize_t> ReadAfterWaiting(std::chrono::seconds waited, std::chrono::seconds bound) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
        ADD_FAILURE() << "no socket pair";
        return std::nullopt;
    }
    const auto accepted = std::chrono::steady_clock::now() - waited;
    std::future<ssize_t> read = std::async(std::launch::async, [&] {
        ssize_t result = 0;
        HeadDeadlines::Serve(
            [&] {
                BoundedStream stream(pair[0], {.ioTimeout = 60s});
                char byte = 0;
                result = stream.read(&byte, 1);
            },
            accepted);
        return result;
    });
    std::optional<ssize_t> result;
    if (read.wait_for(bound) == std::future_status::ready) {
        result = read.get();
    }
    // Lets a read that still waits end, so that the thread can be joined.
    ::shutdown(pair[1], SHUT_RDWR);
    if (read.valid()) {
        read.wait();
    }
    ::close(pair[0]);
    ::close(pair[1]);
    return result;
}

TEST(BoundedStream, ATimeOutCountsFromTheAcceptNotFromTheWorker) {
    const std::optional<ssize_t> late = ReadAfterWaiting(61s, 20s);
    ASSERT_TRUE(late) << "a connection that waited past its time-out was given it anew";
    EXPECT_LT(*late, 0);

    // One accepted just now still waits for its client.
    EXPECT_FALSE(ReadAfterWaiting(0s, 1s));
}

}  // namespace
