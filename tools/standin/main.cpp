// igi2-standin: a stand-in IGI 2 dedicated server on 127.0.0.1 for the demo
// and for trying the program without a real server.
//
// Driven from standard input (one command a line, "help" lists them; the
// console is Console.cpp) and by signals (Signals.cpp): SIGUSR1 toggles
// silence, SIGUSR2 closes or reopens the port, SIGINT and SIGTERM end it.
// Standard input reaching its end changes nothing. With --control-port the
// console takes its lines as datagrams too (ControlPort.cpp). The options are
// one table in Options.cpp; the loop that waits for all of it is MainLoop.cpp.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "standin/Console.h"
#include "standin/ControlPort.h"
#include "standin/LogLine.h"
#include "standin/MainLoop.h"
#include "standin/Options.h"
#include "standin/Output.h"
#include "standin/Signals.h"
#include "standin/StandinServer.h"

namespace {

using standin::Arguments;
using standin::GameState;
using standin::Output;
using standin::StandinServer;

// Nothing here reads the server's record of datagrams; the bound keeps a
// stand-in left running for days from growing for ever.
constexpr std::size_t kRecordLimit = 1000;

// The server as the options set it up, printing what it receives.
void Configure(StandinServer& server, const Arguments& args, Output& output) {
    server.setRecordLimit(kRecordLimit);
    server.setSilent(args.silent);
    server.withGame([&](GameState& game) {
        if (args.name) {
            game.settings().hostName = *args.name;
        }
        if (args.map) {
            game.setMap(*args.map);
        }
        if (args.maxPlayers) {
            game.setMaxPlayers(*args.maxPlayers);
        }
    });
    server.setOnReceived([&output, &args](const standin::ReceivedDatagram& datagram) {
        output.line(standin::LogLine(datagram));
        if (args.showReplies) {
            for (const Text& reply : datagram.replies) {
                output.line("    <- |" + standin::Escaped(reply) + "|");
            }
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (const std::optional<int> status = standin::ParseArguments(argc, argv, args)) {
        return *status;
    }
    Output output;
    if (!args.logPath.empty() && !output.openLog(args.logPath)) {
        std::fprintf(stderr, "igi2-standin: cannot open %s: %s\n", args.logPath.c_str(),
                     std::strerror(errno));
        return 1;
    }
    const int signals = standin::TakeSignals();
    if (signals < 0) {
        std::perror("igi2-standin: signalfd");
        return 1;
    }

    StandinServer server(args.options);
    Configure(server, args, output);
    try {
        server.start();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "igi2-standin: cannot listen on 127.0.0.1:%u: %s\n",
                     static_cast<unsigned>(args.options.port), e.what());
        return 1;
    }
    // Scripts read the port from this first line when they asked for port 0.
    output.line("* listening on 127.0.0.1:" + std::to_string(server.port()) +
                (args.silent ? " (silent)" : "") + ", password \"" +
                cp1250::ToUtf8(args.options.password) + "\", seed " +
                std::to_string(args.options.seed) + "; \"help\" lists commands");

    std::optional<standin::ControlPort> control;
    if (args.controlPort) {
        try {
            control.emplace(server, output, *args.controlPort);
        } catch (const std::system_error& e) {
            std::fprintf(stderr, "igi2-standin: cannot listen on 127.0.0.1:%u: %s\n",
                         static_cast<unsigned>(*args.controlPort), e.what());
            return 1;
        }
        // A line of its own, after the one scripts read the game's port from.
        output.line("* control on 127.0.0.1:" + std::to_string(control->port()) +
                    ": each datagram there is a console line");
    }

    standin::Console console(server, output);
    standin::Serve(server, console, signals, args.stepMs);
    server.stop();
    ::close(signals);
    return 0;
}
