#include "AdminReplies.h"

#include <cstddef>

namespace {

constexpr std::size_t kReplyHeader = 24;
constexpr std::size_t kReplyTrailer = 4;
constexpr std::size_t kAcceptedLoginLength = 65;

}  // namespace

Text CommandDatagram(const Text& commandText) {
    return "/" + commandText;
}

bool IsAcceptedLogin(const Text& reply) {
    return reply.size() == kAcceptedLoginLength;
}

Text StripReplyFraming(const Text& reply) {
    if (reply.size() <= kReplyHeader + kReplyTrailer) {
        return {};
    }
    return reply.substr(kReplyHeader, reply.size() - kReplyHeader - kReplyTrailer);
}

void ReadReplies(ServerChannel& channel, const std::function<void(const Text& content)>& sink) {
    for (Text received = channel.receive(); !received.empty(); received = channel.receive()) {
        sink(StripReplyFraming(received));
    }
}
