/*
 * Exercises UdpChannel over real loopback sockets, with LoopbackPeer objects playing the server
 * and strangers. The first send creates the channel's endpoint, so a test must send before it can
 * use localPort(); Aim does this for many of them. A send also throws away waiting datagrams and
 * fixes the destination whose replies receive() accepts, so the order of sends, peer replies and
 * receives is what these tests check. ParseDottedDecimal is covered by a table of its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/IntegerText.h"
#include "channel/SocketFailure.h"
#include "channel/UdpChannel.h"
#include "support/LoopbackPeer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Where the exact length of the wait does not matter, a short one keeps the
// suite quick; the real 700 ms is kept where the wait itself is under test.
constexpr std::chrono::milliseconds kShortWait{150};

using Peer = LoopbackPeer;

std::uint16_t ClosedPort() {
    return ClosedLoopbackPort();
}

// Wine does not pass a port-unreachable report on to recvfrom (the receive
// times out instead of failing at once as on Windows), so the tests of that
// case prove nothing there.
constexpr const char* kWineDifference =
    "Wine's recvfrom times out (10060) after a port-unreachable report, where Windows "
    "fails at once with 10054";

// Rounds down to whole milliseconds, so a wait of 150.9 ms counts as 150 and still meets a lower
// limit of 150.
std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// The channel aimed at `peer`, after one request so that it has a destination
// and a local port.
void Aim(UdpChannel& channel, const Peer& peer, const Text& request = "\\status\\") {
    channel.setHost("127.0.0.1");
    channel.setPort(peer.port());
    channel.send(request);
    // Taking the request off the peer's queue means that a later receive() on the peer sees the
    // test's next request, not this one.
    ASSERT_TRUE(peer.receive().has_value());
}

// Compares the whole message, number and line break included. An exception of another type passes
// through and fails the test.
void ExpectSocketFailure(const std::function<void()>& action, const Text& message) {
    try {
        action();
        ADD_FAILURE() << "no failure, expected: " << cp1250::ToUtf8(message);
    } catch (const SocketFailure& failure) {
        EXPECT_EQ(failure.message(), message);
    }
}

const Text kConnectionReset = "Socket Error # 10054\r\nConnection reset by peer.";

// --- The dotted address parser ----------------------------------------------

struct DottedCase {
    const char* text;
    std::optional<std::uint32_t> address;
};

// googletest calls this to show the parameter. The quotes make the empty text and leading or
// trailing blanks visible.
void PrintTo(const DottedCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class DottedDecimalTest : public testing::TestWithParam<DottedCase> {};

TEST_P(DottedDecimalTest, ParsesFourDecimalNumbersOnly) {
    EXPECT_EQ(ParseDottedDecimal(GetParam().text), GetParam().address) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DottedDecimalTest,
    testing::Values(DottedCase{"127.0.0.1", 0x7F000001u}, DottedCase{"0.0.0.0", 0u},
                    DottedCase{"255.255.255.255", 0xFFFFFFFFu},
                    // Leading zeros are decimal, never octal.
                    DottedCase{"010.000.000.001", 0x0A000001u},
                    DottedCase{"0127.0.0.1", 0x7F000001u},
                    DottedCase{"192.168.008.009", 0xC0A80809u},
                    DottedCase{"256.0.0.1", std::nullopt}, DottedCase{"1.2.3.1000", std::nullopt},
                    DottedCase{"1.2.3", std::nullopt}, DottedCase{"1.2.3.4.5", std::nullopt},
                    DottedCase{"1..2.3", std::nullopt}, DottedCase{"1.2.3.4.", std::nullopt},
                    DottedCase{".1.2.3", std::nullopt}, DottedCase{" 1.2.3.4", std::nullopt},
                    DottedCase{"1.2.3.4 ", std::nullopt}, DottedCase{"+1.2.3.4", std::nullopt},
                    DottedCase{"0x7f.0.0.1", std::nullopt}, DottedCase{"1.2.3.-4", std::nullopt},
                    DottedCase{"", std::nullopt}, DottedCase{"localhost", std::nullopt}));

// --- Sending ------------------------------------------------------------------

TEST(UdpChannelSend, OneUnconnectedEndpointForTheWholeRun) {
    UdpChannel channel(kShortWait);
    EXPECT_EQ(channel.localPort(), 0) << "the endpoint is made by the first send";
    Peer first;
    Peer second;
    std::string everyByte;
    // All 256 values go in, so a zero byte that cut the text short or a conversion of high bytes
    // would show. The counter is an int because an unsigned char could never reach 256.
    for (int byte = 0; byte < 256; ++byte) {
        everyByte += static_cast<char>(byte);
    }

    channel.setHost("127.0.0.1");
    channel.setPort(first.port());
    channel.send(Text::FromBytes(everyByte));
    // Kept for comparison after the second send: the same source port at both peers shows that a
    // new destination does not bring a new socket.
    const std::uint16_t localPort = channel.localPort();
    EXPECT_NE(localPort, 0);
    const auto atFirst = first.receive();
    ASSERT_TRUE(atFirst.has_value());
    EXPECT_EQ(atFirst->bytes, everyByte) << "the bytes go out one to one, nothing added";
    EXPECT_EQ(atFirst->sourcePort, localPort);

    channel.setPort(second.port());
    channel.send("\\status\\");
    const auto atSecond = second.receive();
    ASSERT_TRUE(atSecond.has_value());
    EXPECT_EQ(atSecond->bytes, "\\status\\");
    EXPECT_EQ(atSecond->sourcePort, localPort);
}

class HostSpellingTest : public testing::TestWithParam<const char*> {};

TEST_P(HostSpellingTest, ReachesTheLoopbackPeer) {
    UdpChannel channel(kShortWait);
    Peer server;
    channel.setHost(GetParam());
    channel.setPort(server.port());
    channel.send("ping");
    const auto request = server.receive();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->bytes, "ping");
    server.sendTo(request->sourcePort, "pong");
    EXPECT_EQ(channel.receive(), "pong") << "the reply's source must match the destination";
}

// "127.1" is no dotted address of ours: it goes through the system's look-up.
INSTANTIATE_TEST_SUITE_P(Table, HostSpellingTest,
                         testing::Values("127.0.0.1", "127.000.000.001", "LOCALHOST", "localhost",
                                         "LocalHost", "127.1"));

TEST(UdpChannelSend, EmptyHostIsNotFound) {
    UdpChannel channel(kShortWait);
    Peer server;
    channel.setHost("");
    channel.setPort(server.port());
    ExpectSocketFailure([&] { channel.send("x"); }, "Socket Error # 11001\r\nHost not found.");
    // The short limit is enough on loopback to show that nothing was sent.
    EXPECT_FALSE(server.receive(50ms).has_value());
}

TEST(UdpChannelSend, PortOutsideOneTo65535IsAnUnusableDestination) {
    UdpChannel channel(kShortWait);
    channel.setHost("127.0.0.1");
    // The range must be checked on the full 32-bit value: cut to 16 bits, 65536 would become 0 and
    // -1 would become 65535, a valid port.
    for (const std::int32_t port : {0, -1, 65536, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max()}) {
        channel.setPort(port);
        ExpectSocketFailure([&] { channel.send("x"); },
                            "Socket Error # 10049\r\nCannot assign requested address.");
    }
    // Both ends of the range are valid. A UDP send needs no listener, so it succeeds whether or
    // not the port is open.
    for (const std::int32_t port : {1, 65535}) {
        channel.setPort(port);
        EXPECT_NO_THROW(channel.send("x")) << port;
    }
    // The address is well formed and parses to 0, but it names no destination, so it fails like a
    // bad port.
    channel.setHost("0.0.0.0");
    channel.setPort(1);
    ExpectSocketFailure([&] { channel.send("x"); },
                        "Socket Error # 10049\r\nCannot assign requested address.");
}

TEST(UdpChannelSend, DatagramBeyondWhatIpv4CarriesIsTooBig) {
    UdpChannel channel(kShortWait);
    Peer server;
    channel.setHost("127.0.0.1");
    channel.setPort(server.port());
    // An IPv4 packet holds at most 65535 bytes; less 20 for the IP header and 8 for the UDP
    // header, 65507 remain for the text.
    const Text largest(65507, 'a');
    channel.send(largest);
    const auto got = server.receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes.size(), largest.size());
    try {
        channel.send(Text(65508, 'a'));
        ADD_FAILURE() << "no failure";
    } catch (const SocketFailure& failure) {
        EXPECT_EQ(failure.message(), "Package Size Too Big.");
    }
}

TEST(UdpChannelSend, FailedSendKeepsTheLastDestination) {
    UdpChannel channel(kShortWait);
    Peer server;
    Aim(channel, server);
    // The look-up of the empty host fails before anything is sent, so the server from Aim stays
    // the accepted source.
    channel.setHost("");
    EXPECT_THROW(channel.send("x"), SocketFailure);
    server.sendTo(channel.localPort(), "reply");
    EXPECT_EQ(channel.receive(), "reply");
}

// --- Receiving ----------------------------------------------------------------

TEST(UdpChannelReceive, BeforeAnySendWaitsAndGivesNothing) {
    UdpChannel channel(kShortWait);
    const auto start = Clock::now();
    EXPECT_EQ(channel.receive(), "");
    // With no endpoint there is nothing to listen on, yet the full wait must pass, so a caller
    // polling in a loop does not spin.
    EXPECT_GE(Since(start), kShortWait);
    // Receiving does not create the endpoint; that is left to a send.
    EXPECT_EQ(channel.localPort(), 0);
}

TEST(UdpChannelReceive, TakesWaitingDatagramsOldestFirst) {
    UdpChannel channel(kShortWait);
    Peer server;
    Aim(channel, server);
    server.sendTo(channel.localPort(), "first");
    server.sendTo(channel.localPort(), "second");
    EXPECT_EQ(channel.receive(), "first");
    EXPECT_EQ(channel.receive(), "second");
    // The queue is empty by now, so this call waits out the time and gives the empty text.
    EXPECT_EQ(channel.receive(), "");
}

TEST(UdpChannelReceive, ReplyArrivingDuringTheWaitIsTaken) {
    // Uses the default wait of 700 ms, because the answer comes after 200 ms and the short wait of
    // 150 ms would be over by then.
    UdpChannel channel;
    Peer server;
    Aim(channel, server);
    std::thread answer([&] {
        std::this_thread::sleep_for(200ms);
        server.sendTo(channel.localPort(), "late but in time");
    });
    const Text reply = channel.receive();
    // The thread uses the channel and the server by reference, so it must finish before they are
    // destroyed.
    answer.join();
    EXPECT_EQ(reply, "late but in time");
}

// Real-socket tests stay on 127.0.0.1, so the stranger differs by port only.
TEST(UdpChannelReceive, DatagramFromAnotherSourceIsDropped) {
    UdpChannel channel(kShortWait);
    Peer server;
    const Peer stranger;
    Aim(channel, server);

    // The stranger's datagram is queued first, so receive() has to pass over it to reach the reply
    // within the same call.
    stranger.sendTo(channel.localPort(), "not for us");
    server.sendTo(channel.localPort(), "reply");
    EXPECT_EQ(channel.receive(), "reply");

    stranger.sendTo(channel.localPort(), "not for us either");
    const auto start = Clock::now();
    EXPECT_EQ(channel.receive(), "");
    EXPECT_GE(Since(start), kShortWait) << "the wait goes on after a dropped datagram";
}

TEST(UdpChannelReceive, WaitsSevenHundredMillisecondsInAll) {
    UdpChannel channel;
    ASSERT_EQ(channel.receiveTimeout(), 700ms);
    Peer server;
    Peer stranger;
    Aim(channel, server);
    // Datagrams from a stranger all through the wait must not prolong it.
    std::atomic<bool> done{false};
    // A datagram every 50 ms gives about 14 within the wait. If each one started the 700 ms
    // afresh, receive() would not return while this thread runs.
    std::thread noise([&] {
        while (!done) {
            stranger.sendTo(channel.localPort(), "noise");
            std::this_thread::sleep_for(50ms);
        }
    });
    const auto start = Clock::now();
    const Text reply = channel.receive();
    const auto waited = Since(start);
    // Set after the time is taken, so the noise lasts through the whole wait being measured.
    done = true;
    noise.join();
    EXPECT_EQ(reply, "");
    // The lower limit leaves 50 ms for coarse timers, the upper one leaves room for a busy machine
    // while still catching a wait that ran twice.
    EXPECT_GE(waited, 650ms);
    EXPECT_LT(waited, 1500ms);
}

TEST(UdpChannelReceive, UpTo8192BytesComeWholeLongerFails) {
    UdpChannel channel(kShortWait);
    Peer server;
    Aim(channel, server);
    std::string largest;
    for (std::size_t i = 0; i < 8192; ++i) {
        // As 7 and 256 share no factor, the pattern runs through all 256 values before it repeats,
        // so lost or shifted bytes change the comparison.
        largest += static_cast<char>(i * 7 % 256);
    }
    server.sendTo(channel.localPort(), largest);
    EXPECT_EQ(channel.receive().bytes(), largest);

    // One byte over the limit, 8193 in all, must fail and not come back cut to 8192.
    server.sendTo(channel.localPort(), largest + "!");
    server.sendTo(channel.localPort(), "after");
    ExpectSocketFailure([&] { channel.receive(); }, "Socket Error # 10040\r\nMessage too long.");
    EXPECT_EQ(channel.receive(), "after") << "the overlong datagram is dropped, not kept";
}

TEST(UdpChannelReceive, ZeroLengthDatagramGivesTheEmptyText) {
    UdpChannel channel(kShortWait);
    Peer server;
    Aim(channel, server);
    server.sendTo(channel.localPort(), "");
    server.sendTo(channel.localPort(), "after");
    // A time-out gives the empty text too. If the empty datagram were skipped, this call would
    // already return "after".
    EXPECT_EQ(channel.receive(), "");
    EXPECT_EQ(channel.receive(), "after") << "the empty datagram was taken as one";
}

TEST(UdpChannelReceive, ChangingTheDestinationAffectsOnlyLaterSends) {
    UdpChannel channel(kShortWait);
    Peer server;
    Peer next;
    Aim(channel, server);
    // Sets the port for the next send; until then replies are still matched against the server
    // that got the last request.
    channel.setPort(next.port());
    // Queued ahead of the server's datagram, so taking the oldest one without a check of its
    // source would fail the test.
    next.sendTo(channel.localPort(), "from the next one");
    server.sendTo(channel.localPort(), "from the one we sent to");
    EXPECT_EQ(channel.receive(), "from the one we sent to");
}

// --- Port unreachable -----------------------------------------------------------

TEST(UdpChannelUnreachable, NextReceiveFailsAtOnceThenWorksAgain) {
    if (RunningUnderWine()) {
        GTEST_SKIP() << kWineDifference;
    }
    UdpChannel channel;
    Peer server;
    channel.setHost("127.0.0.1");
    // Nobody listens there, so the system answers the request with a port-unreachable report.
    channel.setPort(ClosedPort());
    channel.send("\\status\\");

    const auto start = Clock::now();
    ExpectSocketFailure([&] { channel.receive(); }, kConnectionReset);
    EXPECT_LT(Since(start), 500ms) << "must not wait out the 700 ms";

    // Reported once: the next receive just waits.
    const auto again = Clock::now();
    EXPECT_EQ(channel.receive(), "");
    EXPECT_GE(Since(again), 650ms);

    // The same channel must go on working after a report, without being made anew.
    channel.setPort(server.port());
    channel.send("\\status\\");
    ASSERT_TRUE(server.receive().has_value());
    server.sendTo(channel.localPort(), "status reply");
    EXPECT_EQ(channel.receive(), "status reply");
}

TEST(UdpChannelUnreachable, ReportSurvivesTheDiscardBeforeTheNextSend) {
    if (RunningUnderWine()) {
        GTEST_SKIP() << kWineDifference;
    }
    UdpChannel channel(kShortWait);
    Peer server;
    channel.setHost("127.0.0.1");
    channel.setPort(ClosedPort());
    channel.send("\\status\\");
    std::this_thread::sleep_for(50ms);  // let the report arrive

    // The pending report must neither fail this send nor get lost with the
    // discarded datagrams.
    channel.setPort(server.port());
    EXPECT_NO_THROW(channel.send("\\status\\"));
    ASSERT_TRUE(server.receive().has_value());
    server.sendTo(channel.localPort(), "status reply");
    // The report comes first although the reply may already be waiting. It concerns the earlier
    // destination, yet it is still raised once, and the reply stays queued for the next call.
    ExpectSocketFailure([&] { channel.receive(); }, kConnectionReset);
    EXPECT_EQ(channel.receive(), "status reply");
}

TEST(UdpChannelUnreachable, RepeatedSendsToADeadServerKeepFailingTheReceives) {
    if (RunningUnderWine()) {
        GTEST_SKIP() << kWineDifference;
    }
    UdpChannel channel(kShortWait);
    channel.setHost("127.0.0.1");
    channel.setPort(ClosedPort());
    // Each round sends, gets a fresh report and raises it in receive(). As the report is used up
    // there, the next send starts without one, and the failure must come back in all three rounds.
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_NO_THROW(channel.send("\\status\\")) << poll;
        ExpectSocketFailure([&] { channel.receive(); }, kConnectionReset);
    }
}

// --- Discarding before a send -------------------------------------------------

TEST(UdpChannelDiscard, WaitingDatagramsAreNeverTakenForTheNextAnswer) {
    UdpChannel channel(kShortWait);
    Peer server;
    Peer stranger;
    Aim(channel, server);
    server.sendTo(channel.localPort(), "left over 1");
    server.sendTo(channel.localPort(), "left over 2");
    stranger.sendTo(channel.localPort(), "noise");
    // Gives the three datagrams time to reach the channel's queue, so that the send below really
    // has something to discard.
    std::this_thread::sleep_for(20ms);

    // The leftovers from the server come from the right address, so the source check alone would
    // let "left over 1" pass as the answer. Discarding before the send is what prevents it.
    channel.send("\\status\\");
    ASSERT_TRUE(server.receive().has_value());
    server.sendTo(channel.localPort(), "the answer");
    EXPECT_EQ(channel.receive(), "the answer");
}

// The price of the discard: a server slower than the time-out is never shown
// one exchange late; its late reply is thrown away by the next send.
TEST(UdpChannelDiscard, ReplyLaterThanTheTimeOutIsLost) {
    UdpChannel channel(kShortWait);
    Peer server;
    Aim(channel, server);
    // The first exchange ends here with a time-out; the server replies only after it.
    EXPECT_EQ(channel.receive(), "");
    server.sendTo(channel.localPort(), "too late");
    std::this_thread::sleep_for(20ms);

    channel.send("\\status\\");
    // Without the discard this would return "too late" as the answer to the second request, and
    // later answers could stay one exchange behind.
    EXPECT_EQ(channel.receive(), "");
}

}  // namespace
