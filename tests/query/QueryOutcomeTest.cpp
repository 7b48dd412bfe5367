// How a failure of the channel ends an exchange: which failure it is, and
// what the message says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "channel/SocketErrors.h"
#include "channel/SocketFailure.h"
#include "query/QueryOutcome.h"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

TEST(OutcomeOf, EachSocketFailureIsItsKindOfQueryFailure) {
    struct Case {
        int code;
        // Needed beside the code because one number can mean two failures: kMessageTooLong is a
        // BadReply while receiving and TooLong while sending.
        Exchange exchange;
        QueryFailure failure;
        const char* says;
        const char* why;
    };
    using namespace socket_error;
    // The expected texts are fragments, so the rest of a message may change without breaking a
    // case. Two of them also pin the socket error's number, 11001 for a host not found and 10051
    // for an unreachable network.
    const Case cases[] = {
        {kConnectionReset, Exchange::Receiving, QueryFailure::PortUnreachable, "port unreachable",
         "an ICMP port unreachable after the query"},
        {kMessageTooLong, Exchange::Receiving, QueryFailure::BadReply,
         "the reply is longer than 8192 bytes", "no reply of the game is that long"},
        {kMessageTooLong, Exchange::Sending, QueryFailure::TooLong, "too long for one datagram",
         "the same number when sending: ours is too long"},
        {kHostNotFound, Exchange::Sending, QueryFailure::BadAddress,
         "not a valid server address (socket error 11001", "no such host"},
        {kNoData, Exchange::Sending, QueryFailure::BadAddress, "not a valid server address",
         "a name without an address"},
        {kAddressNotAvailable, Exchange::Sending, QueryFailure::BadAddress,
         "not a valid server address", "0.0.0.0 names no destination"},
        {kNetworkUnreachable, Exchange::Sending, QueryFailure::Network,
         "the exchange failed (socket error 10051", "no route: the network's, not the server's"},
    };
    for (const Case& c : cases) {
        // Only the code and the direction go in, so the kind and the message must both follow from
        // these two.
        const QueryOutcome outcome = OutcomeOf(SocketFailure(c.code), c.exchange);
        EXPECT_EQ(outcome.failure, c.failure) << c.why;
        EXPECT_THAT(outcome.problem.bytes(), HasSubstr(c.says)) << c.why;
    }
}

// Running out of time is told apart from a name that does not exist: this is NoAnswer, while
// kHostNotFound above is BadAddress. The message is compared whole, with the bound given in
// milliseconds.
TEST(NotResolvedInTime, IsNoAnswerAndNamesTheHostAndTheTime) {
    const QueryOutcome outcome = NotResolvedInTime("igi2.example.net", 700ms);
    EXPECT_EQ(outcome.failure, QueryFailure::NoAnswer);
    EXPECT_EQ(outcome.problem, "the name 'igi2.example.net' could not be resolved within 700 ms");
}

}  // namespace
