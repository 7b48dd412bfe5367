/*
 * Checks how admin replies are unframed, how a login reply is recognised, how a command becomes a
 * datagram, and when ReadReplies stops. The channel is scripted: a test queues replies, silences
 * or failures, runs the reader, then compares the contents it handed over with the number of
 * receives made and left. For the time bound, PacedChannel also supplies the clock, so no test has
 * to wait.
 */
#include "admin/AdminReplies.h"
#include "base/IntegerText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "channel/SocketFailure.h"
#include "support/ScriptedChannel.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A reply as the server frames it: 24 characters of header, the content,
// 4 characters of trailer.
Text framed(const Text& content) {
    // The framing adds 28 characters, so the one-character content "X" makes a reply of 29.
    return Text(24, 'h') + content + "tttt";
}

TEST(StripReplyFraming, CutsTwentyFourCharactersInFrontAndFourBehind) {
    // 24 + 37 + 4 gives 65, the one length that IsAcceptedLogin takes for a login.
    const Text sixtyFive = framed(Text(37, 'c'));
    ASSERT_EQ(sixtyFive.size(), 65u);
    // Replies of up to 28 characters have no room for content and must give an empty text, even
    // when they are shorter than the header itself.
    const std::vector<std::pair<Text, Text>> cases = {
        {"", ""},
        {"a", ""},
        {"ab", ""},
        {"abc", ""},
        {Text(28, 'x'), ""},
        {Text(24, 'h') + "X" + "ttt", ""},  // 28 characters: nothing between
        {framed("X"), "X"},                 // 29 characters: the 25th alone
        {framed(" 7 1.2.3.4:26001\n"), " 7 1.2.3.4:26001\n"},
        {sixtyFive, Text(37, 'c')},
    };
    for (const auto& [reply, content] : cases) {
        EXPECT_EQ(StripReplyFraming(reply), content) << reply.size() << " characters";
    }
}

// The replies are nothing but the letter r, so acceptance hangs on the length alone; 64 and 66 pin
// it from both sides.
TEST(IsAcceptedLogin, OnlyASixtyFiveCharacterReply) {
    for (const auto& [length, accepted] : std::vector<std::pair<std::size_t, bool>>{
             {0, false}, {28, false}, {64, false}, {65, true}, {66, false}, {200, false}}) {
        EXPECT_EQ(IsAcceptedLogin(Text(length, 'r')), accepted) << length;
    }
}

TEST(CommandDatagram, IsTheSlashAndTheUntrimmedText) {
    EXPECT_EQ(CommandDatagram(""), "/");
    EXPECT_EQ(CommandDatagram("  "), "/  ");
    EXPECT_EQ(CommandDatagram(" sv restart "), "/ sv restart ");
}

std::vector<Text> ReadAll(ServerChannel& channel) {
    std::vector<Text> contents;
    ReadReplies(channel, [&contents](const Text& content) { contents.push_back(content); });
    return contents;
}

TEST(ReadReplies, TakesEveryReplyUntilTheChannelFallsSilent) {
    ScriptedChannel channel;
    channel.queueReceives({framed("first"), framed("second"), framed("third")})
        .queueTimeout()
        .queueReceive(framed("after the silence"));

    EXPECT_THAT(ReadAll(channel), ElementsAre("first", "second", "third"));
    // Three replies and the silence that ends the loop make four receives. The reply queued behind
    // the silence must stay unread.
    EXPECT_EQ(channel.receiveCount(), 4u);
    EXPECT_EQ(channel.pendingReceives(), 1u);
    EXPECT_THAT(channel.sent(), IsEmpty());
}

TEST(ReadReplies, ShortRepliesGiveEmptyContentsAndTheLoopGoesOn) {
    ScriptedChannel channel;
    channel.queueReceives({"ab", framed("one"), Text(28, 'x'), "z", framed("two")});

    EXPECT_THAT(ReadAll(channel), ElementsAre("", "one", "", "", "two"));
    // Five replies and one more receive that finds the queue empty. An empty content must not be
    // mistaken for silence, or reading would stop at "ab".
    EXPECT_EQ(channel.receiveCount(), 6u);
}

TEST(ReadReplies, SilenceAtOnceGivesNothing) {
    ScriptedChannel channel;
    EXPECT_THAT(ReadAll(channel), IsEmpty());
    EXPECT_EQ(channel.receiveCount(), 1u);
}

TEST(ReadReplies, ChannelFailurePropagatesAfterEarlierContents) {
    ScriptedChannel channel;
    channel.queueReceives({framed("one"), framed("two")})
        .queueReceiveFailure(SocketFailure(10054))
        .queueReceive(framed("never read"));
    std::vector<Text> contents;

    // Caught by hand rather than with EXPECT_THROW so that the code can be checked; FAIL covers
    // the case where nothing is thrown.
    try {
        ReadReplies(channel, [&contents](const Text& content) { contents.push_back(content); });
        FAIL() << "the receive failure did not propagate";
    } catch (const SocketFailure& failure) {
        EXPECT_EQ(failure.code(), 10054);
    }
    // The contents vector lives outside the try block, so what was handed over before the failure
    // can still be checked.
    EXPECT_THAT(contents, ElementsAre("one", "two"));
    EXPECT_EQ(channel.pendingReceives(), 1u);
}

// A peer whose datagrams come `gap` apart: each receive moves the clock on
// by that much, as the real wait for the datagram would.
class PacedChannel : public ScriptedChannel {
public:
    explicit PacedChannel(std::chrono::milliseconds gap) : m_gap(gap) {}

    Text receive() override {
        // The clock moves before the reply is handed out, so a reader that looks at the time after
        // a receive sees the wait included. With a 600 ms gap, ten receives put it at 6000 ms.
        m_now += m_gap;
        return ScriptedChannel::receive();
    }

    std::chrono::steady_clock::time_point now() const { return m_now; }

private:
    std::chrono::milliseconds m_gap;
    std::chrono::steady_clock::time_point m_now;
};

struct BoundCase {
    const char* why;
    std::size_t sent;  // replies the peer has, then silence
    std::chrono::milliseconds gap;
    ReplyLimits limits;
    std::size_t read;
    RepliesEnd end;
};

TEST(ReadReplies, StopsAtTheBoundsOnRepliesAndTimeAndKeepsWhatCameBefore) {
    using namespace std::chrono_literals;
    const ReplyLimits window;
    // At 600 ms a reply, the default limits stop after 10 replies, at 6000 ms, and those for a
    // 60000 ms time-out after 109, at 65400 ms. The burst of exactly 1000 ends in Cut although
    // nothing is left, because the cap is met before a silence is seen.
    const std::vector<BoundCase> cases = {
        {"a full server's finger, back to back, is read whole", 131, 1ms, window, 131,
         RepliesEnd::Silence},
        {"a burst as long as the reply cap allows is read whole and then cut", 1000, 1ms, window,
         1000, RepliesEnd::Cut},
        {"a flood faster than the time bound stops at the reply cap", 5000, 1ms, window, 1000,
         RepliesEnd::Cut},
        {"a peer talking every 600 ms never falls silent: the time bound ends it", 5000, 600ms,
         window, 10, RepliesEnd::Cut},
        {"a longer time-out gives a longer bound", 5000, 600ms, ReplyLimits::forTimeout(60000ms),
         109, RepliesEnd::Cut},
        {"a single reply then silence", 1, 100ms, window, 1, RepliesEnd::Silence},
    };
    for (const BoundCase& c : cases) {
        PacedChannel channel(c.gap);
        for (std::size_t i = 0; i < c.sent; ++i) {
            channel.queueReceive(framed("line " + IntToText(i)));
        }
        std::vector<Text> contents;
        const RepliesEnd end = ReadReplies(
            channel, [&contents](const Text& content) { contents.push_back(content); }, c.limits,
            [&channel] { return channel.now(); });
        EXPECT_EQ(end, c.end) << c.why;
        // An ASSERT, because back() below must not be called on an empty vector.
        ASSERT_EQ(contents.size(), c.read) << c.why;
        EXPECT_EQ(contents.back(), "line " + IntToText(c.read - 1)) << c.why;
        // Shows that no reply was received and then dropped at the bound: of 5000 sent with 1000
        // read, 4000 must still be queued.
        EXPECT_EQ(channel.pendingReceives(), c.sent - c.read) << c.why;
    }
}

TEST(ScriptedChannel, RecordsSendsWithTheirDestinationAndFailsOneOnRequest) {
    ScriptedChannel channel;
    channel.setHost("10.0.0.5");
    channel.setPort(26001);
    channel.send("/sv finger");
    // The failure applies to one send only. The datagram that failed is not recorded, and the next
    // one goes out with the port set in between.
    channel.failNextSend(Failure("Package Size Too Big."));
    EXPECT_THROW(channel.send("/too big"), Failure);
    channel.setPort(26002);
    channel.send("/again");

    using Sent = ScriptedChannel::SentDatagram;
    EXPECT_THAT(channel.sent(), ElementsAre(Sent{"10.0.0.5", 26001, "/sv finger"},
                                            Sent{"10.0.0.5", 26002, "/again"}));
}

}  // namespace
