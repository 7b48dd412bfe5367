/*
 * Turns a socket failure of the channel, or a name look-up that ran out of time, into a
 * QueryOutcome: a category for the tables over failures and a sentence for the user. The error
 * code picks the category, and for a message that is too long the half of the exchange decides as
 * well.
 */
#include "query/QueryOutcome.h"

#include "base/IntegerText.h"
#include "channel/SocketErrors.h"
#include "channel/UdpChannel.h"

namespace {

// "socket error 10051: Network is unreachable.", or the failure's own text for
// a send that did not go out whole, which has no number.
Text Details(const SocketFailure& failure) {
    if (failure.code() == socket_error::kNotAllBytesSent) {
        return failure.message();
    }
    // When textOf has nothing for the code, the result ends at the number, with no colon left
    // hanging.
    const Text text = SocketFailure::textOf(failure.code());
    return "socket error " + IntToText(failure.code()) + (text.empty() ? "" : ": " + text);
}

}  // namespace

QueryOutcome OutcomeOf(const SocketFailure& failure, Exchange exchange) {
    using namespace socket_error;
    switch (failure.code()) {
        case kConnectionReset:
            return {QueryFailure::PortUnreachable,
                    "port unreachable: no server is listening there (the server process is gone)"};
        case kMessageTooLong:
            if (exchange == Exchange::Receiving) {
                return {QueryFailure::BadReply, "the reply is longer than " +
                                                    IntToText(UdpChannel::kMaxReceivedBytes) +
                                                    " bytes, more than any reply of the game"};
            }
            return {QueryFailure::TooLong, "what was to be sent is too long for one datagram"};
        case kHostNotFound:
        case kNoData:
        case kAddressNotAvailable:
            return {QueryFailure::BadAddress,
                    "not a valid server address (" + Details(failure) + ")"};
        // A send that went out only in part has no case of its own, so it ends here with its own
        // message in the brackets.
        default:
            return {QueryFailure::Network, "the exchange failed (" + Details(failure) + ")"};
    }
}

QueryOutcome NotResolvedInTime(const Text& host, std::chrono::milliseconds timeout) {
    return {QueryFailure::NoAnswer, "the name '" + host + "' could not be resolved within " +
                                        IntToText(timeout.count()) + " ms"};
}
