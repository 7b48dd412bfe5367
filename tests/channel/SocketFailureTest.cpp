#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>

#include "SocketErrors.h"
#include "SocketFailure.h"

namespace {

TEST(SocketFailure, MessageIsNumberThenCrLfThenText) {
    const SocketFailure failure(10054);
    EXPECT_EQ(failure.message(), "Socket Error # 10054\r\nConnection reset by peer.");
    EXPECT_STREQ(failure.what(), "Socket Error # 10054\r\nConnection reset by peer.");
    EXPECT_EQ(failure.code(), 10054);
}

TEST(SocketFailure, UnknownNumberHasAnEmptyText) {
    EXPECT_EQ(SocketFailure(12345).message(), "Socket Error # 12345\r\n");
    EXPECT_EQ(SocketFailure(-1).message(), "Socket Error # -1\r\n");
}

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
    for (const auto& [code, text] : texts) {
        EXPECT_EQ(SocketFailure::TextOf(code), text) << code;
    }
    // These have texts of their own wording; they only must not be empty.
    for (const int code : {10047, 11002, 11003, 11004}) {
        EXPECT_FALSE(SocketFailure::TextOf(code).empty()) << code;
    }
}

TEST(SocketErrorNumbers, SystemErrorsMapToWinsockNumbers) {
    const std::pair<int, int> mapping[] = {
        {EINTR, 10004},        {EACCES, 10013},        {EPERM, 10013},        {EINVAL, 10022},
        {EMFILE, 10024},       {ENFILE, 10024},        {EAGAIN, 10035},       {EMSGSIZE, 10040},
        {EAFNOSUPPORT, 10047}, {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},     {ENETUNREACH, 10051},
        {ECONNRESET, 10054},   {ENOBUFS, 10055},       {ENOMEM, 10055},       {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061}, {EHOSTDOWN, 10064},     {EHOSTUNREACH, 10065},
    };
    for (const auto& [systemError, code] : mapping) {
        EXPECT_EQ(socket_error::OfErrno(systemError), code) << "errno " << systemError;
    }
    // Without a counterpart the system's own number is shown.
    EXPECT_EQ(socket_error::OfErrno(EIO), EIO);
}

TEST(SocketErrorNumbers, LookupErrorsMapToTheHostErrors) {
    EXPECT_EQ(socket_error::OfLookup(EAI_NONAME, 0), 11001);
    EXPECT_EQ(socket_error::OfLookup(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(socket_error::OfLookup(EAI_FAIL, 0), 11003);
    EXPECT_EQ(socket_error::OfLookup(EAI_NODATA, 0), 11004);
    EXPECT_EQ(socket_error::OfLookup(EAI_ADDRFAMILY, 0), 11004);
    EXPECT_EQ(socket_error::OfLookup(EAI_MEMORY, 0), 10055);
    EXPECT_EQ(socket_error::OfLookup(EAI_SYSTEM, EMFILE), 10024);
}

}  // namespace
