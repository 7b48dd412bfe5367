#include "query/ExitStatus.h"

#include "base/IntegerText.h"
#include "channel/SocketErrors.h"
#include "channel/SocketFailure.h"
#include "channel/UdpChannel.h"

namespace {

// "socket error 10051: Network is unreachable.", or the failure's own text for
// a send that did not go out whole, which has no number.
Text Details(const SocketFailure& failure) {
    if (failure.code() == socket_error::kNotAllBytesSent) {
        return failure.message();
    }
    const Text text = SocketFailure::textOf(failure.code());
    return "socket error " + IntToText(failure.code()) + (text.empty() ? "" : ": " + text);
}

}  // namespace

Outcome OutcomeOf(const SocketFailure& failure, Exchange exchange) {
    using namespace socket_error;
    switch (failure.code()) {
        case kConnectionReset:
            // An ICMP port unreachable: nothing listens on the port any more.
            return {exit_status::kUnreachable,
                    "port unreachable: no server is listening there (the server process is gone)"};
        case kMessageTooLong:
            if (exchange == Exchange::Receiving) {
                return {exit_status::kBadReply, "the reply is longer than " +
                                                    IntToText(UdpChannel::kMaxReceivedBytes) +
                                                    " bytes, more than any reply of the game"};
            }
            return {exit_status::kUsage, "what was to be sent is too long for one datagram"};
        case kHostNotFound:
        case kNoData:
        case kAddressNotAvailable:
            return {exit_status::kUsage, "not a valid server address (" + Details(failure) + ")"};
        default:
            return {exit_status::kNetworkFailure, "the exchange failed (" + Details(failure) + ")"};
    }
}

Outcome LookUpTooLong(const Text& host, std::chrono::milliseconds timeout) {
    return {exit_status::kNoAnswer, "the look-up of the name '" + host + "' did not end within " +
                                        IntToText(timeout.count()) + " ms"};
}

Text ExitStatusHelp(Program program, const Text& heading) {
    constexpr std::size_t kWidth = 79;
    const Text indent(6, ' ');
    Text help = heading + "\n";
    for (const ExitStatusMeaning& entry : kExitStatusMeanings) {
        const Text meaning = program == Program::Query ? entry.query : entry.rcon;
        if (meaning.empty()) {
            continue;
        }
        Text line = "  " + IntToText(entry.status);
        line.resize(indent.size(), ' ');
        std::size_t start = 0;
        while (start < meaning.size()) {
            std::size_t end = meaning.find(' ', start);
            end = end == Text::npos ? meaning.size() : end;
            const Text word = meaning.substr(start, end - start);
            if (line.size() > indent.size() && line.size() + 1 + word.size() > kWidth) {
                help += line + "\n";
                line = indent;
            } else if (line.size() > indent.size()) {
                line += ' ';
            }
            line += word;
            start = end + 1;
        }
        help += line + "\n";
    }
    return help;
}
