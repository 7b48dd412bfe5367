// What a time-out ends on POSIX: the program's process group, so that what
// it started to do its work does not run on once it has been killed.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "process/ProgramRun.h"

namespace process {
namespace {

using namespace std::chrono_literals;

// Gone, or a zombie waiting for whoever adopted it: either way it no longer
// runs. A container's first process may never reap what it adopts.
bool Ended(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

TEST(RunProgramPosix, ATimeOutKillsWhatTheProgramStartedToo) {
    // A shell here is only the program the test runs, one that starts
    // another and waits for it; nothing reads its output as a command.
    const ProgramRun run =
        RunProgram({"/bin/sh", "-c", "sleep 1000 & echo $!; wait"}, {.timeLimit = 1s});
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_TRUE(run.timedOut);
    const std::string pid = run.output.substr(0, run.output.find('\n'));
    if (pid.empty()) {
        // Nothing to look for, and nothing wrong with the run either.
        GTEST_SKIP() << "the machine did not let the shell start its child within the limit";
    }
    // The kill was sent before RunProgram returned; the bound only gives a
    // loaded machine time to carry it out.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!Ended(pid) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(Ended(pid)) << "sleep " << pid << " runs on";
}

TEST(RunProgramPosix, ASignalThatEndsTheProgramIsTold) {
    const ProgramRun run = RunProgram({"/bin/sh", "-c", "kill -TERM $$"}, {.timeLimit = 60s});
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(run.exitCode);
    EXPECT_EQ(run.signal, 15) << "SIGTERM, though this program may block it itself";
    EXPECT_FALSE(run.succeeded());
}

}  // namespace
}  // namespace process
