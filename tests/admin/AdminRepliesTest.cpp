#include "AdminReplies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "ScriptedChannel.h"
#include "SocketFailure.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A reply as the server frames it: 24 characters of header, the content,
// 4 characters of trailer.
Text Framed(const Text& content) {
    return Text(24, 'h') + content + "tttt";
}

TEST(StripReplyFraming, CutsTwentyFourCharactersInFrontAndFourBehind) {
    const Text sixtyFive = Framed(Text(37, 'c'));
    ASSERT_EQ(sixtyFive.size(), 65u);
    const std::vector<std::pair<Text, Text>> cases = {
        {"", ""},
        {"a", ""},
        {"ab", ""},
        {"abc", ""},
        {Text(28, 'x'), ""},
        {Text(24, 'h') + "X" + "ttt", ""},  // 28 characters: nothing between
        {Framed("X"), "X"},                 // 29 characters: the 25th alone
        {Framed(" 7 1.2.3.4:26001\n"), " 7 1.2.3.4:26001\n"},
        {sixtyFive, Text(37, 'c')},
    };
    for (const auto& [reply, content] : cases) {
        EXPECT_EQ(StripReplyFraming(reply), content) << reply.size() << " characters";
    }
}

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
    channel.queueReceives({Framed("first"), Framed("second"), Framed("third")})
        .queueTimeout()
        .queueReceive(Framed("after the silence"));

    EXPECT_THAT(ReadAll(channel), ElementsAre("first", "second", "third"));
    EXPECT_EQ(channel.receiveCount(), 4u);
    EXPECT_EQ(channel.pendingReceives(), 1u);
    EXPECT_THAT(channel.sent(), IsEmpty());
}

TEST(ReadReplies, ShortRepliesGiveEmptyContentsAndTheLoopGoesOn) {
    ScriptedChannel channel;
    channel.queueReceives({"ab", Framed("one"), Text(28, 'x'), "z", Framed("two")});

    EXPECT_THAT(ReadAll(channel), ElementsAre("", "one", "", "", "two"));
    EXPECT_EQ(channel.receiveCount(), 6u);
}

TEST(ReadReplies, SilenceAtOnceGivesNothing) {
    ScriptedChannel channel;
    EXPECT_THAT(ReadAll(channel), IsEmpty());
    EXPECT_EQ(channel.receiveCount(), 1u);
}

TEST(ReadReplies, ChannelFailurePropagatesAfterEarlierContents) {
    ScriptedChannel channel;
    channel.queueReceives({Framed("one"), Framed("two")})
        .queueReceiveFailure(SocketFailure(10054))
        .queueReceive(Framed("never read"));
    std::vector<Text> contents;

    try {
        ReadReplies(channel, [&contents](const Text& content) { contents.push_back(content); });
        FAIL() << "the receive failure did not propagate";
    } catch (const SocketFailure& failure) {
        EXPECT_EQ(failure.code(), 10054);
    }
    EXPECT_THAT(contents, ElementsAre("one", "two"));
    EXPECT_EQ(channel.pendingReceives(), 1u);
}

TEST(ScriptedChannel, RecordsSendsWithTheirDestinationAndFailsOneOnRequest) {
    ScriptedChannel channel;
    channel.setHost("10.0.0.5");
    channel.setPort(26001);
    channel.send("/sv finger");
    channel.failNextSend(Failure("Package Size Too Big."));
    EXPECT_THROW(channel.send("/too big"), Failure);
    channel.setPort(26002);
    channel.send("/again");

    using Sent = ScriptedChannel::SentDatagram;
    EXPECT_THAT(channel.sent(), ElementsAre(Sent{"10.0.0.5", 26001, "/sv finger"},
                                            Sent{"10.0.0.5", 26002, "/again"}));
}

}  // namespace
