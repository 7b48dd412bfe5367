// The poll over the real UDP channel on the loopback interface, against a
// small stand-in for the game server running on its own thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "base/IntegerText.h"
#include "channel/UdpChannel.h"
#include "support/LoopbackPeer.h"
#include "support/PollFixture.h"

namespace {

using namespace std::chrono_literals;

Text ReplyNamed(const Text& name) {
    return StatusReplyBuilder().set("hostname", name).build();
}

}  // namespace

// A reply that comes after the 700 ms wait of its poll waits on the socket.
// The next poll must show its own answer, not that stale one.
TEST(PollOverUdp, LateReplyOfOnePollIsNotTakenForTheNextOnesAnswer) {
    WorkingFolder folder;
    ScriptedDialogs dialogs;
    ProgramState state;
    auto channel = std::make_unique<UdpChannel>();
    ASSERT_EQ(channel->receiveTimeout(), 700ms);
    MainWindow form(state, std::move(channel));
    LoopbackPeer server;
    form.targetAddress.setText("127.0.0.1");
    form.targetPort.setText(IntToText(server.port()));

    std::promise<void> firstPollOver;
    std::promise<void> lateReplySent;
    std::vector<std::string> queries;
    std::thread serverThread([&] {
        const auto first = server.receive(5000ms);
        firstPollOver.get_future().wait();
        if (first) {
            queries.push_back(first->bytes);
            server.sendTo(first->sourcePort, ReplyNamed("late answer to poll 1").bytes());
        }
        lateReplySent.set_value();
        if (const auto second = server.receive(5000ms)) {
            queries.push_back(second->bytes);
            server.sendTo(second->sourcePort, ReplyNamed("answer to poll 2").bytes());
        }
    });

    form.pollTick();
    EXPECT_EQ(form.serverInfo.lineCount(), 0) << "no answer within 700 ms";
    firstPollOver.set_value();
    lateReplySent.get_future().wait();
    std::this_thread::sleep_for(50ms);  // the late reply is waiting on the socket now
    form.pollTick();
    serverThread.join();

    EXPECT_EQ(queries, (std::vector<std::string>{"\\status\\", "\\status\\"}));
    EXPECT_EQ(form.serverInfo.line(2), "Nazwa: answer to poll 2");
    EXPECT_EQ(state.failureCount, 0);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(form.pauseButton.caption(), "Pauza");
}
