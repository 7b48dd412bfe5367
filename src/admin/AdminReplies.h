#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "base/Text.h"
#include "channel/ServerChannel.h"
#include "channel/UdpChannel.h"

// Administration datagrams. A command goes out as "/" followed by the command
// text, untrimmed; the login is a command whose text is the password. A reply
// carries a 24-character header and a 4-character trailer around its content;
// neither is interpreted.

Text CommandDatagram(const Text& commandText);

// The server accepts a login with a reply of exactly 65 characters; anything
// else, the empty text of a time-out included, is a refusal.
bool IsAcceptedLogin(const Text& reply);

// The content between the framing: characters 25 .. L-4 of a reply of L >= 29
// characters; the empty text for a shorter reply.
Text StripReplyFraming(const Text& reply);

// Paces a run of commands sent one after another: after every fifth one the
// server gets a pause of 4 s (a blocking sleep), so that a long run does not
// flood it. Call afterSend() right after each command has gone out.
class CommandPacing {
public:
    void afterSend();

private:
    int m_sent = 0;
};

// How long ReadReplies may go on for one command. The real server answers a
// command with a burst of datagrams, each line of its answer in a datagram of
// its own, and then falls silent. Its longest answer, "sv listmaps" on a full
// server, is a header, a datagram per map of the rotation and a count: some
// dozens of datagrams, as "sv finger" on a full server is 131 (two for each
// of 65 players and a count). 1000 replies keep all of that with room to
// spare while the memo and a script's output stay small; 5 s beyond the
// first reply's wait is far more than such a burst takes even over a slow
// link, since its datagrams leave back to back. A peer that keeps talking
// past either bound is no server answering a command.
struct ReplyLimits {
    static constexpr std::size_t kMostReplies = 1000;
    static constexpr std::chrono::milliseconds kBurst{5000};

    std::size_t replies = kMostReplies;
    // Counted from the start of the reading; the receive that is running
    // when it passes still ends by itself, so the reading takes at most this
    // plus one receive time-out. The default suits the window's channel.
    std::chrono::milliseconds total = UdpChannel::kDefaultReceiveTimeout + kBurst;

    // The bounds for a channel whose receives wait `receiveTimeout`: the
    // first reply may take a whole time-out to come, the burst gets 5 s more.
    static ReplyLimits forTimeout(std::chrono::milliseconds receiveTimeout) {
        return {.replies = kMostReplies, .total = receiveTimeout + kBurst};
    }
};

// How the reading ended.
enum class RepliesEnd {
    Silence,  // the channel stayed silent for one receive time-out
    Cut,      // a bound was reached while replies still came
};

// Reads a command's replies until the channel stays silent for one receive
// time-out, handing each reply's content to `sink` in the order of arrival,
// but no more than `limits` allow. The loop stops on an empty receive: a
// reply too short to have content hands over an empty content and the loop
// goes on. Channel failures propagate; contents handed over before stay
// handed over. `now` is the clock the total time is measured with.
RepliesEnd ReadReplies(ServerChannel& channel, const std::function<void(const Text& content)>& sink,
                       const ReplyLimits& limits = {},
                       const std::function<std::chrono::steady_clock::time_point()>& now =
                           std::chrono::steady_clock::now);
