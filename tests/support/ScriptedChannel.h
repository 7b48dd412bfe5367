#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <utility>
#include <variant>
#include <vector>

#include "base/Text.h"
#include "channel/ServerChannel.h"
#include "channel/SocketFailure.h"

// A server channel that plays a script instead of talking to a network.
// Receives take the scripted results in order: a datagram, the empty text of
// a time-out, or a failure to throw. Once the script is used up every receive
// times out (returns the empty text). Sends are recorded with the host and
// port they went to; a send can be scripted to fail instead.
class ScriptedChannel : public ServerChannel {
public:
    struct SentDatagram {
        Text host;
        std::int32_t port = 0;
        Text datagram;

        bool operator==(const SentDatagram&) const = default;
    };

    // --- the script ---

    // The next receive returns `datagram` (the empty text acts as a time-out).
    ScriptedChannel& queueReceive(Text datagram) {
        m_receives.emplace_back(std::move(datagram));
        return *this;
    }

    ScriptedChannel& queueReceives(const std::vector<Text>& datagrams) {
        for (const Text& datagram : datagrams) {
            queueReceive(datagram);
        }
        return *this;
    }

    ScriptedChannel& queueTimeout() { return queueReceive(Text()); }

    // The next receive throws `failure` (SocketFailure, Failure or any other
    // exception type), keeping its type.
    template <typename Exception>
    ScriptedChannel& queueReceiveFailure(Exception failure) {
        m_receives.emplace_back(std::make_exception_ptr(std::move(failure)));
        return *this;
    }

    // The next send throws `failure` and records nothing; later sends succeed.
    template <typename Exception>
    ScriptedChannel& failNextSend(Exception failure) {
        m_sendFailure = std::make_exception_ptr(std::move(failure));
        return *this;
    }

    // --- what happened ---

    const std::vector<SentDatagram>& sent() const { return m_sent; }

    // Only the datagram texts of sent(), in order.
    std::vector<Text> sentTexts() const {
        std::vector<Text> texts;
        for (const SentDatagram& s : m_sent) {
            texts.push_back(s.datagram);
        }
        return texts;
    }

    void clearSent() { m_sent.clear(); }

    std::size_t receiveCount() const { return m_receiveCount; }
    std::size_t pendingReceives() const { return m_receives.size(); }

    // --- ServerChannel ---

    void setHost(const Text& host) override { m_host = host; }
    void setPort(std::int32_t port) override { m_port = port; }
    const Text& host() const override { return m_host; }
    std::int32_t port() const override { return m_port; }

    void send(const Text& datagram) override {
        if (m_sendFailure) {
            std::rethrow_exception(std::exchange(m_sendFailure, nullptr));
        }
        m_sent.push_back({m_host, m_port, datagram});
    }

    Text receive() override {
        ++m_receiveCount;
        if (m_receives.empty()) {
            return {};
        }
        auto next = std::move(m_receives.front());
        m_receives.pop_front();
        if (auto* failure = std::get_if<std::exception_ptr>(&next)) {
            std::rethrow_exception(*failure);
        }
        return std::get<Text>(std::move(next));
    }

private:
    Text m_host;
    std::int32_t m_port = 0;
    std::deque<std::variant<Text, std::exception_ptr>> m_receives;
    std::exception_ptr m_sendFailure;
    std::vector<SentDatagram> m_sent;
    std::size_t m_receiveCount = 0;
};
