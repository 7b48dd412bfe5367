// Linux's socket and look-up errors become the Winsock numbers users know.
#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>
#include <utility>

#include "channel/PosixSocketErrors.h"

namespace {

TEST(SocketErrorNumbers, SystemErrorsMapToWinsockNumbers) {
    // Errors with the same meaning to the user share a number: EACCES and EPERM both give 10013,
    // ENOBUFS and ENOMEM both give 10055.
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

// The first argument is the result of getaddrinfo, the second the errno that goes with it. The
// errno matters for EAI_SYSTEM, where EMFILE becomes 10024 just as in OfErrno. EAI_MEMORY is no
// host error and gets 10055, the number ENOMEM has. EAI_NODATA and EAI_ADDRFAMILY both mean a name
// without a usable address and share 11004.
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
