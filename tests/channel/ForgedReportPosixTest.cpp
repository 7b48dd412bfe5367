// A "port unreachable" report can be forged by anyone who can send ICMP to
// this machine. Only a report from the server's own address about the
// channel's own destination may count as the server being gone; otherwise a
// watchdog could be made to restart a healthy server. The reports here are
// made by hand on a raw socket, which needs CAP_NET_RAW (root in CI).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "channel/SocketFailure.h"
#include "channel/UdpChannel.h"
#include "support/LoopbackPeer.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kLoopback = 0x7F000001u;   // 127.0.0.1
constexpr std::uint32_t kElsewhere = 0x7F000009u;  // 127.0.0.9, also this machine

std::uint16_t Checksum(const unsigned char* bytes, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    }
    if (length % 2 != 0) {
        sum += static_cast<std::uint32_t>(bytes[length - 1] << 8);
    }
    while (sum >> 16 != 0) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return htons(static_cast<std::uint16_t>(~sum));
}

// An ICMP "port unreachable" sent from `from` to 127.0.0.1, saying that a UDP
// datagram from 127.0.0.1:`ourPort` to `aboutAddress`:`aboutPort` found its
// port closed.
class ReportForger {
public:
    ReportForger() : m_socket(::socket(AF_INET, SOCK_RAW, IPPROTO_RAW)) {}
    ~ReportForger() {
        if (m_socket >= 0) {
            ::close(m_socket);
        }
    }
    ReportForger(const ReportForger&) = delete;
    ReportForger& operator=(const ReportForger&) = delete;

    bool usable() const { return m_socket >= 0; }

    void send(std::uint32_t from, std::uint16_t ourPort, std::uint32_t aboutAddress,
              std::uint16_t aboutPort) const {
        constexpr std::size_t kIp = sizeof(iphdr);
        constexpr std::size_t kIcmp = 8;
        constexpr std::size_t kUdp = sizeof(udphdr);
        std::array<unsigned char, kIp + kIcmp + kIp + kUdp> packet{};

        iphdr outer{};
        outer.version = 4;
        outer.ihl = 5;
        outer.ttl = 64;
        outer.protocol = IPPROTO_ICMP;
        outer.tot_len = htons(static_cast<std::uint16_t>(packet.size()));
        outer.saddr = htonl(from);
        outer.daddr = htonl(kLoopback);
        std::memcpy(packet.data(), &outer, kIp);

        // The start of the datagram the report is about, as the ICMP message
        // quotes it.
        iphdr quoted{};
        quoted.version = 4;
        quoted.ihl = 5;
        quoted.ttl = 64;
        quoted.protocol = IPPROTO_UDP;
        quoted.tot_len = htons(static_cast<std::uint16_t>(kIp + kUdp));
        quoted.saddr = htonl(kLoopback);
        quoted.daddr = htonl(aboutAddress);
        quoted.check = Checksum(reinterpret_cast<const unsigned char*>(&quoted), kIp);
        udphdr udp{};
        udp.source = htons(ourPort);
        udp.dest = htons(aboutPort);
        udp.len = htons(static_cast<std::uint16_t>(kUdp));
        unsigned char* icmp = packet.data() + kIp;
        icmp[0] = ICMP_DEST_UNREACH;
        icmp[1] = ICMP_PORT_UNREACH;
        std::memcpy(icmp + kIcmp, &quoted, kIp);
        std::memcpy(icmp + kIcmp + kIp, &udp, kUdp);
        const std::uint16_t sum = Checksum(icmp, kIcmp + kIp + kUdp);
        std::memcpy(icmp + 2, &sum, sizeof sum);

        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(kLoopback);
        ASSERT_EQ(::sendto(m_socket, packet.data(), packet.size(), 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(packet.size()));
    }

private:
    int m_socket;
};

struct ForgedCase {
    const char* why;
    bool fromTheServersAddress;  // else from another address of this machine
    bool aboutTheDestination;    // else about another port of the server's address
    bool counts;
};

void PrintTo(const ForgedCase& c, std::ostream* os) {
    *os << c.why;
}

class ForgedReportTest : public testing::TestWithParam<ForgedCase> {};

TEST_P(ForgedReportTest, OnlyTheServersOwnReportAboutTheDestinationCounts) {
    const ForgedCase& c = GetParam();
    ReportForger forger;
    if (!forger.usable()) {
        GTEST_SKIP() << "no raw socket here (needs CAP_NET_RAW)";
    }
    UdpChannel channel(std::chrono::milliseconds(300));
    LoopbackPeer server;
    LoopbackPeer bystander;
    channel.setHost("127.0.0.1");
    channel.setPort(server.port());
    channel.send("\\status\\");
    ASSERT_TRUE(server.receive().has_value());

    forger.send(c.fromTheServersAddress ? kLoopback : kElsewhere, channel.localPort(), kLoopback,
                c.aboutTheDestination ? server.port() : bystander.port());
    std::this_thread::sleep_for(50ms);  // let the report arrive before the answer
    server.sendTo(channel.localPort(), "status reply");

    if (c.counts) {
        try {
            channel.receive();
            ADD_FAILURE() << "the report did not count";
        } catch (const SocketFailure& failure) {
            EXPECT_EQ(failure.message(), "Socket Error # 10054\r\nConnection reset by peer.");
        }
    } else {
        EXPECT_EQ(channel.receive(), "status reply");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForgedReportTest,
    testing::Values(
        // The shape every real report has: it must still count, or the
        // crash notice and the watchdog's status 2 would be lost.
        ForgedCase{"from the server about the destination", true, true, true},
        ForgedCase{"from another address about the destination", false, true, false},
        ForgedCase{"from the server's address about another port", true, false, false},
        ForgedCase{"from another address about another port", false, false, false}),
    [](const testing::TestParamInfo<ForgedCase>& each) {
        std::string name = each.param.why;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

}  // namespace
