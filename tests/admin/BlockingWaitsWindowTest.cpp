// A round of repeated commands with the real sleep and the real UDP channel,
// aimed at a local socket that never answers: nothing leaves the machine, and
// no timer tick runs while the round waits.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <QElapsedTimer>
#include <QTest>
#include <chrono>

#include "AdminFixture.h"
#include "Timer.h"
#include "UdpChannel.h"

using ::testing::ElementsAre;

namespace {

// A UDP socket on 127.0.0.1 that receives and never answers.
class SilentPeer {
public:
    SilentPeer() : m_socket(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        if (m_socket < 0 || bind(m_socket, raw, length) != 0 ||
            getsockname(m_socket, raw, &length) != 0) {
            ADD_FAILURE() << "no local socket";
            return;
        }
        m_port = ntohs(address.sin_port);
    }
    ~SilentPeer() {
        if (m_socket >= 0)
            close(m_socket);
    }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    int port() const { return m_port; }

    // The datagrams that arrived so far.
    std::vector<Text> received() const {
        std::vector<Text> datagrams;
        char buffer[9000];
        for (;;) {
            const ssize_t n = recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0)
                break;
            datagrams.emplace_back(buffer, static_cast<std::size_t>(n));
        }
        return datagrams;
    }

private:
    int m_socket;
    int m_port = 0;
};

using BlockingWaits = AdminFixture;

}  // namespace

TEST_F(BlockingWaits, NoTimerTickRunsDuringTheRoundsPauseAndReceives) {
    form->pollTimer.setEnabled(false);
    SilentPeer peer;
    ASSERT_GT(peer.port(), 0);
    constexpr std::chrono::milliseconds kReceiveWait{100};
    reopenWith(std::make_unique<UdpChannel>(kReceiveWait));
    form->pollTimer.setEnabled(false);
    SetSleeperForTesting({});
    form->targetAddress.setText("127.0.0.1");
    form->targetPort.setText(std::to_string(peer.port()));
    state.LoggedIn = true;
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
    EXPECT_THAT(peer.received(), ElementsAre("/sv c1", "/sv c2", "/sv c3", "/sv c4", "/sv c5"));
    EXPECT_EQ(form->adminOutput.lineCount(), 0);

    const int before = ticksOutside;
    QTest::qWait(60);
    EXPECT_GT(ticksOutside, before) << "ticks resume once the round is over";
    EXPECT_EQ(ticksDuring, 0);
}
