// A round of repeated commands with the real sleep and the real UDP channel,
// aimed at a local socket that never answers: nothing leaves the machine, and
// no timer tick runs while the round waits.
#include <gmock/gmock.h>

#include <QElapsedTimer>
#include <QTest>
#include <chrono>

#include "base/IntegerText.h"
#include "channel/UdpChannel.h"
#include "support/AdminFixture.h"
#include "support/LoopbackPeer.h"
#include "ui/Timer.h"

using ::testing::ElementsAre;

namespace {

// The datagrams that reached `peer` so far.
std::vector<Text> Received(const LoopbackPeer& peer) {
    std::vector<Text> datagrams;
    while (const auto datagram = peer.receive(std::chrono::milliseconds(0))) {
        datagrams.push_back(Text::FromBytes(datagram->bytes));
    }
    return datagrams;
}

using BlockingWaits = AdminFixture;

}  // namespace

TEST_F(BlockingWaits, NoTimerTickRunsDuringTheRoundsPauseAndReceives) {
    form->pollTimer.setEnabled(false);
    const LoopbackPeer peer;
    ASSERT_GT(peer.port(), 0);
    constexpr std::chrono::milliseconds kReceiveWait{100};
    reopenWith(std::make_unique<UdpChannel>(kReceiveWait));
    form->pollTimer.setEnabled(false);
    SetSleeperForTesting({});
    form->targetAddress.setText("127.0.0.1");
    form->targetPort.setText(IntToText(peer.port()));
    state.loggedIn = true;
    form->repeatList.setText("sv c1\nsv c2\nsv c3\nsv c4\nsv c5\n");

    bool inRound = false;
    int ticksDuring = 0;
    int ticksOutside = 0;
    ui::Timer counter(nullptr, "Licznik", 10, true);
    counter.setOnTimer([&] { ++(inRound ? ticksDuring : ticksOutside); });
    QTest::qWait(60);
    ASSERT_GT(ticksOutside, 0) << "the counting timer does not run";

    QElapsedTimer clock;
    clock.start();
    inRound = true;
    form->repeatTick();
    inRound = false;
    const qint64 took = clock.elapsed();

    EXPECT_EQ(ticksDuring, 0);
    // One pause of 4000 ms after the fifth command, and one silent receive
    // after each command.
    EXPECT_GE(took, 4000 + 5 * kReceiveWait.count() - 20);
    EXPECT_THAT(Received(peer), ElementsAre("/sv c1", "/sv c2", "/sv c3", "/sv c4", "/sv c5"));
    EXPECT_EQ(form->adminOutput.lineCount(), 0);

    const int before = ticksOutside;
    QTest::qWait(60);
    EXPECT_GT(ticksOutside, before) << "ticks resume once the round is over";
    EXPECT_EQ(ticksDuring, 0);
}
