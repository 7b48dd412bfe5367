// The poll over the real UDP channel on the loopback interface, against a
// small stand-in for the game server running on its own thread.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "PollFixture.h"
#include "UdpChannel.h"

namespace {

using namespace std::chrono_literals;

// A UDP socket on 127.0.0.1 that answers in the test's own time.
class Peer {
public:
    Peer() : m_socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in local = Loopback(0);
        EXPECT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        socklen_t length = sizeof local;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length);
        m_port = ntohs(local.sin_port);
    }
    ~Peer() { ::close(m_socket); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    std::uint16_t port() const { return m_port; }

    struct Query {
        std::string bytes;
        std::uint16_t from = 0;
    };
    // The next datagram, or nothing within five seconds.
    std::optional<Query> receive() const {
        pollfd watched{m_socket, POLLIN, 0};
        if (::poll(&watched, 1, 5000) != 1)
            return std::nullopt;
        char buffer[512];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = ::recvfrom(m_socket, buffer, sizeof buffer, 0,
                                       reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0)
            return std::nullopt;
        return Query{std::string(buffer, static_cast<std::size_t>(got)), ntohs(from.sin_port)};
    }
    void answer(const Query& query, const std::string& bytes) const {
        const sockaddr_in to = Loopback(query.from);
        ::sendto(m_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
    }

private:
    static sockaddr_in Loopback(std::uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    int m_socket;
    std::uint16_t m_port = 0;
};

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
    Peer server;
    form.targetAddress.setText("127.0.0.1");
    form.targetPort.setText(std::to_string(server.port()));

    std::promise<void> firstPollOver;
    std::promise<void> lateReplySent;
    std::vector<std::string> queries;
    std::thread serverThread([&] {
        const auto first = server.receive();
        firstPollOver.get_future().wait();
        if (first) {
            queries.push_back(first->bytes);
            server.answer(*first, ReplyNamed("late answer to poll 1"));
        }
        lateReplySent.set_value();
        if (const auto second = server.receive()) {
            queries.push_back(second->bytes);
            server.answer(*second, ReplyNamed("answer to poll 2"));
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
    EXPECT_EQ(state.FailureCount, 0);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(form.pauseButton.caption(), "Pauza");
}
