// igi2-standin-control as a restart hook runs it: started without a shell,
// it reaches the control port of a stand-in and says by its exit status
// whether the line ran.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "process/ProgramRun.h"
#include "standin/ControlPort.h"
#include "standin/StandinServer.h"

namespace standin {
namespace {

using namespace std::chrono_literals;

// The program's path goes in front of its arguments, and the time limit keeps a hanging run from
// holding up the tests.
process::ProgramRun Control(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), ZB_STANDIN_CONTROL_EXECUTABLE);
    return process::RunProgram(arguments, {.timeLimit = 30s});
}

TEST(StandinControlProgram, ARestartHookRestartsTheStandin) {
    // Port 0 lets the system choose a free port, so the test does not collide with a server
    // already running.
    StandinServer server({.port = 0});
    server.start();
    Output output;
    ControlPort control(server, output);
    const std::string port = std::to_string(control.port());

    const process::ProgramRun run = Control({port, "restart", "30"});
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "* restarting: answering nothing for 30 s\n");
    EXPECT_TRUE(server.restarting());
}

TEST(StandinControlProgram, ItsStatusSaysWhetherTheLineRan) {
    StandinServer server({.port = 0});
    Output output;
    // Held in an optional so that the control port can be closed before the test ends while the
    // server object lives on.
    std::optional<ControlPort> control(std::in_place, server, output);
    const std::string port = std::to_string(control->port());
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* why;
    };
    // 0 means the line ran, 2 that the control port was reached but the line was refused, and 64
    // that the arguments themselves were wrong.
    const std::vector<Case> cases = {
        {{port, "lag", "200"}, 0, "the line ran"},
        {{port, "restart", "soon"}, 2, "a line the console does not take"},
        {{port, "quit"}, 2, "refused on the control port"},
        {{port}, 64, "no line"},
        {{"x", "restart"}, 64, "no port"},
        {{"70000", "restart"}, 64, "no such port"},
    };
    for (const Case& c : cases) {
        const process::ProgramRun run = Control(c.arguments);
        ASSERT_TRUE(run.started) << run.startError;
        EXPECT_EQ(run.exitCode, c.status) << c.why << "\n" << run.output;
    }
    // The first case's lag is still set, which shows that the line reached this server's game and
    // that no later case altered it.
    EXPECT_EQ(server.withGame([](GameState& game) { return game.lag(); }), 200);

    // Destroying the control port leaves the number in `port` without a listener, which the
    // program reports as 1, apart from a refused line's 2.
    control.reset();
    const process::ProgramRun gone = Control({port, "restart"});
    EXPECT_EQ(gone.exitCode, 1) << "nothing listens there any more\n" << gone.output;
}

}  // namespace
}  // namespace standin
