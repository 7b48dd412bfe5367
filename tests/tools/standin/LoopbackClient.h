#pragma once

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/Text.h"

// A plain UDP client on 127.0.0.1 talking to one port, as the program's
// channel does: unconnected, with IP_RECVERR so that an ICMP port unreachable
// comes back as ECONNREFUSED from the next receive.
class LoopbackClient {
public:
    explicit LoopbackClient(std::uint16_t serverPort) {
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_socket, SOL_IP, IP_RECVERR, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        m_server.sin_family = AF_INET;
        m_server.sin_port = htons(serverPort);
        m_server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~LoopbackClient() { ::close(m_socket); }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    std::uint16_t localPort() const {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }

    bool send(const Text& datagram) {
        return ::sendto(m_socket, datagram.data(), datagram.size(), 0,
                        reinterpret_cast<const sockaddr*>(&m_server),
                        sizeof m_server) == static_cast<ssize_t>(datagram.size());
    }

    // The next datagram, waiting at most `bound`; nullopt when none comes or
    // the receive fails, with the failure's errno in *error (0 for none).
    std::optional<Text> receive(std::chrono::milliseconds bound, int* error = nullptr) {
        if (error != nullptr) {
            *error = 0;
        }
        pollfd fd{m_socket, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(bound.count())) <= 0) {
            return std::nullopt;
        }
        if ((fd.revents & POLLERR) != 0) {
            // The report sits on the error queue until taken from there;
            // left in place it would make every later poll return at once.
            const int queued = takeQueuedError();
            if (error != nullptr) {
                *error = queued;
            }
            return std::nullopt;
        }
        std::vector<char> buffer(65536);
        const ssize_t n = ::recv(m_socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0) {
            if (error != nullptr) {
                *error = errno;
            }
            return std::nullopt;
        }
        return Text(buffer.data(), static_cast<std::size_t>(n));
    }

    // Up to `count` datagrams, each waited for at most `bound`.
    std::vector<Text> receive(std::size_t count, std::chrono::milliseconds bound) {
        std::vector<Text> datagrams;
        while (datagrams.size() < count) {
            auto next = receive(bound);
            if (!next) {
                break;
            }
            datagrams.push_back(std::move(*next));
        }
        return datagrams;
    }

private:
    int takeQueuedError() {
        char payload[64];
        char control[256];
        iovec part{payload, sizeof payload};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(m_socket, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
            return errno;
        }
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == SOL_IP && header->cmsg_type == IP_RECVERR) {
                sock_extended_err report{};
                std::memcpy(&report, CMSG_DATA(header), sizeof report);
                return static_cast<int>(report.ee_errno);
            }
        }
        return 0;
    }

    int m_socket = -1;
    sockaddr_in m_server{};
};
