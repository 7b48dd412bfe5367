/*
 * Pins the exact texts that a SocketFailure shows for Winsock numbers. Built from a number alone,
 * it composes a heading line and the text from textOf(); built with a text as well, it shows that
 * text alone.
 */
#include <gtest/gtest.h>

#include "channel/SocketErrors.h"
#include "channel/SocketFailure.h"

namespace {

TEST(SocketFailure, MessageIsNumberThenCrLfThenText) {
    const SocketFailure failure(10054);
    EXPECT_EQ(failure.message(), "Socket Error # 10054\r\nConnection reset by peer.");
    // what() must carry the same text as message(), so a handler that knows just std::exception
    // shows the same thing.
    EXPECT_STREQ(failure.what(), "Socket Error # 10054\r\nConnection reset by peer.");
    EXPECT_EQ(failure.code(), 10054);
}

// The line break stays even when no text follows it, and a negative number keeps its sign.
TEST(SocketFailure, UnknownNumberHasAnEmptyText) {
    EXPECT_EQ(SocketFailure(12345).message(), "Socket Error # 12345\r\n");
    EXPECT_EQ(SocketFailure(-1).message(), "Socket Error # -1\r\n");
}

// No heading and no number here, since the given text replaces the whole message.
TEST(SocketFailure, SendFailuresCarryOnlyTheirText) {
    EXPECT_EQ(SocketFailure(socket_error::kPackageTooBig, "Package Size Too Big.").message(),
              "Package Size Too Big.");
}

TEST(SocketFailure, TextsOfTheNumbersUsersMeet) {
    const std::pair<int, const char*> texts[] = {
        {11001, "Host not found."},
        {10051, "Network is unreachable."},
        {10065, "No route to host."},
        {10040, "Message too long."},
        {10054, "Connection reset by peer."},
        {10049, "Cannot assign requested address."},
        {10013, "Permission denied."},
        {10022, "Invalid argument."},
        {10055, "No buffer space available."},
        {10024, "Too many open files."},
        {10060, "Connection timed out."},
        {10061, "Connection refused."},
        {10004, "Interrupted system call."},
    };
    // The code is printed on a mismatch to tell which row failed.
    for (const auto& [code, text] : texts) {
        EXPECT_EQ(SocketFailure::textOf(code), text) << code;
    }
    // These have texts of their own wording; they only must not be empty.
    for (const int code : {10047, 11002, 11003, 11004}) {
        EXPECT_FALSE(SocketFailure::textOf(code).empty()) << code;
    }
}

}  // namespace
