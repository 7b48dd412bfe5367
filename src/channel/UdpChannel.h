#pragma once

#include "ServerChannel.h"

// Placeholder until the socket implementation lands.
class UdpChannel : public ServerChannel {
public:
    void setHost(const Text& host) override { m_host = host; }
    void setPort(std::int32_t port) override { m_port = port; }
    const Text& host() const override { return m_host; }
    std::int32_t port() const override { return m_port; }
    void send(const Text&) override {}
    Text receive() override { return {}; }

private:
    Text m_host;
    std::int32_t m_port = 0;
};
