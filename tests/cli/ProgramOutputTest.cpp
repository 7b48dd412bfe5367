// Output that cannot be written: both programs must say so and exit with 74
// rather than report success to the script that ran them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/ProgramRun.h"
#include "standin/StandinServer.h"

namespace {

using ::testing::HasSubstr;

const char kPassword[] = "Tajne-hasło";

// Standard output into /dev/full: every write fails with ENOSPC, as on a
// full disk.
void IntoAFullDevice(QProcess& process) {
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
}

// Standard output into a pipe whose reader is gone before the program
// starts: every write fails with EPIPE (and Linux sends SIGPIPE).
void IntoAClosedPipe(QProcess& process) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const int writeEnd = ends[1];
    process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    // The parent's copy is closed once the child has started.
    QObject::connect(&process, &QProcess::started, &process, [writeEnd] { ::close(writeEnd); });
}

struct OutputCase {
    const char* why;
    const char* program;
    QStringList arguments;
};

TEST(ProgramOutput, OutputThatCannotBeWrittenEndsWith74AndSaysSo) {
    standin::StandinServer server({.port = 0, .password = PL(kPassword), .seed = 1});
    server.start();
    const QString target = LoopbackServer(server.port());
    const std::vector<OutputCase> cases = {
        {"the help", ZB_QUERY_EXECUTABLE, {QStringLiteral("--help")}},
        {"the version", ZB_RCON_EXECUTABLE, {QStringLiteral("--version")}},
        {"a status report", ZB_QUERY_EXECUTABLE, {target}},
        {"a status as JSON", ZB_QUERY_EXECUTABLE, {QStringLiteral("--json"), target}},
        {"a command's replies", ZB_RCON_EXECUTABLE, {target, QStringLiteral("sv listmaps")}},
    };
    const std::vector<std::pair<const char*, std::function<void(QProcess&)>>> outputs = {
        {"/dev/full", IntoAFullDevice},
        {"a closed pipe", IntoAClosedPipe},
    };
    for (const OutputCase& c : cases) {
        for (const auto& [where, prepare] : outputs) {
            ProgramRun run(
                c.program, c.arguments,
                {{QStringLiteral("ZORBALIN_RCON_PASSWORD"), QString::fromUtf8(kPassword)}},
                prepare);
            const std::string shown = std::string(c.why) + " into " + where;
            EXPECT_EQ(run.exitStatus(), 74) << shown << ": " << run.err();
            EXPECT_THAT(run.err(), HasSubstr(": standard output: ")) << shown;
            EXPECT_THAT(run.err(), HasSubstr("what was to be shown is lost")) << shown;
        }
    }
}

}  // namespace
