/*
 * Wraps command texts into datagrams, removes the framing from replies and bounds how long a reply
 * loop runs. ReadReplies pulls datagrams from the channel and passes each through
 * StripReplyFraming before its sink sees it. CommandPacing carries its count from one send to the
 * next.
 */
#include "admin/AdminReplies.h"

#include <cstddef>

#include "base/Sleep.h"

namespace {

constexpr std::size_t kReplyHeader = 24;
constexpr std::size_t kReplyTrailer = 4;
constexpr std::size_t kAcceptedLoginLength = 65;
constexpr int kCommandsBeforePause = 5;
constexpr unsigned kPauseMilliseconds = 4000;

}  // namespace

Text CommandDatagram(const Text& commandText) {
    return "/" + commandText;
}

bool IsAcceptedLogin(const Text& reply) {
    return reply.size() == kAcceptedLoginLength;
}

Text StripReplyFraming(const Text& reply) {
    // Also keeps the unsigned subtraction below from wrapping. A 30-character reply yields the 2
    // characters from index 24.
    if (reply.size() <= kReplyHeader + kReplyTrailer) {
        return {};
    }
    return reply.substr(kReplyHeader, reply.size() - kReplyHeader - kReplyTrailer);
}

void CommandPacing::afterSend() {
    if (++m_sent == kCommandsBeforePause) {
        BlockingSleep(kPauseMilliseconds);
        m_sent = 0;
    }
}

RepliesEnd ReadReplies(ServerChannel& channel, const std::function<void(const Text& content)>& sink,
                       const ReplyLimits& limits,
                       const std::function<std::chrono::steady_clock::time_point()>& now) {
    const auto deadline = now() + limits.total;
    std::size_t taken = 0;
    for (Text received = channel.receive(); !received.empty(); received = channel.receive()) {
        sink(StripReplyFraming(received));
        // Checked after the hand-over, so the reply that reaches a bound is still delivered.
        if (++taken >= limits.replies || now() >= deadline) {
            return RepliesEnd::Cut;
        }
    }
    return RepliesEnd::Silence;
}
