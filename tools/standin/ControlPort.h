#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include "standin/Output.h"
#include "standin/StandinServer.h"

namespace standin {

// The harness's own way in, beside the game's port: each datagram that
// arrives on this UDP port of 127.0.0.1 is one console line, run as if typed
// on standard input, and answered with one datagram holding what the console
// printed for it. A program the program under test starts (a restart hook)
// reaches the stand-in this way, where it has neither the stand-in's
// standard input nor, on another system (a Windows program under Wine), its
// signals. The game's port never takes console lines: what a client sends
// there is only ever what a real server would get. `quit` and `exit` are
// refused here; only standard input and the signals end the program.
class ControlPort {
public:
    // Binds 127.0.0.1:port (0 picks a free one) and starts answering; throws
    // std::system_error when the port cannot be bound. Every line it runs is
    // printed on `output` as well, with its sender.
    ControlPort(StandinServer& server, Output& output, std::uint16_t port = 0);
    ~ControlPort();
    ControlPort(const ControlPort&) = delete;
    ControlPort& operator=(const ControlPort&) = delete;

    std::uint16_t port() const { return m_port; }

private:
    void serve();
    // What the console printed for the line, its lines joined by "\n".
    std::string run(const std::string& line, const std::string& sender);

    StandinServer& m_server;
    Output& m_output;
    int m_socket = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

}  // namespace standin
