// zorbalin-exporter run as a service manager runs it: how it ends when it
// cannot start, with the exit statuses of its manual page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include <vector>

#include "cli/ProgramRun.h"
#include "support/WorkingFolder.h"

namespace {

using ::testing::HasSubstr;

// Runs the built exporter as a child process in situations where it must end by itself, and
// compares exit status and output. The first test walks a table of StartCase rows, each giving the
// arguments, the expected status and a piece of the expected output. The second keeps one exporter
// running, learns its port from what it prints, and starts another on the same address.
struct StartCase {
    const char* why;
    QStringList arguments;
    int exitStatus;
    const char* says;  // on standard error; on standard output for a status of 0
};

TEST(ExporterProgram, EndsWithTheStatusOfWhatStoppedIt) {
    WorkingFolder folder;
    WorkingFolder::write("targets.txt", "127.0.0.1:26001\nhost:0\n");
    WorkingFolder::write("web.yml", "basic_auth_users:\ntls_config:\n");
    const std::vector<StartCase> cases = {
        {"the help, with the exit statuses",
         {QStringLiteral("--help")},
         0,
         "\n  69  it cannot listen"},
        {"the version", {QStringLiteral("--version")}, 0, "zorbalin-exporter "},
        {"an unknown option", {QStringLiteral("--verbose")}, 64, "unknown option '--verbose'"},
        {"a flag given a value",
         {QStringLiteral("--probe.player-metrics=yes")},
         64,
         "--probe.player-metrics takes no value"},
        {"a targets file that is missing", {QStringLiteral("--targets=missing.txt")}, 64, ""},
        {"a targets file with a line that names no server",
         {QStringLiteral("--targets=targets.txt")},
         64,
         "targets.txt: line 2: the port is not a number"},
        {"a web configuration with a key it does not know",
         {QStringLiteral("--web.config.file=web.yml")},
         64,
         "web config web.yml: line 2: unknown key 'tls_config'"},
        {"an address that is not this machine's",
         {QStringLiteral("--web.listen-address=192.0.2.1:9947")},
         69,
         "cannot listen on 192.0.2.1:9947"},
    };
    for (const StartCase& c : cases) {
        ProgramRun run(ZB_EXPORTER_EXECUTABLE, c.arguments);
        EXPECT_EQ(run.exitStatus(), c.exitStatus) << c.why << ": " << run.err();
        // Help and version succeed and print to standard output, while a refusal explains itself
        // on standard error, so the expected status picks the stream to search.
        EXPECT_THAT(c.exitStatus == 0 ? run.out() : run.err(), HasSubstr(c.says)) << c.why;
    }
}

// Two exporters never share a port: the second would get half of the
// scrapes, and a restart would not notice the old one still running.
TEST(ExporterProgram, ASecondExporterOnTheSamePortDoesNotStart) {
    QProcess first;
    // With the channels merged, readAll() below finds the listening line whichever stream it is
    // written to.
    first.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system pick a free port, so the test cannot collide with something already
    // listening; the real number must then be read from the output.
    first.start(QStringLiteral(ZB_EXPORTER_EXECUTABLE),
                {QStringLiteral("--web.listen-address=127.0.0.1:0")});
    ASSERT_TRUE(first.waitForStarted());
    const QRegularExpression listening(QStringLiteral(R"(listening on (127\.0\.0\.1:\d+))"));
    QString said;
    // Output can arrive in pieces, so the match is tried on all text gathered so far. The 5 s
    // limit applies to each wait, and a wait that brings nothing ends the loop.
    while (!listening.match(said).hasMatch() && first.waitForReadyRead(5000)) {
        said += QString::fromUtf8(first.readAll());
    }
    // Without a match captured(1) is empty, which the next check turns into a failure showing what
    // was printed.
    const QString address = listening.match(said).captured(1);
    ASSERT_FALSE(address.isEmpty()) << said.toStdString();

    ProgramRun second(ZB_EXPORTER_EXECUTABLE, {QStringLiteral("--web.listen-address=") + address});
    EXPECT_EQ(second.exitStatus(), 69) << second.err();
    EXPECT_THAT(second.err(), HasSubstr("cannot listen on " + address.toStdString()));
    EXPECT_EQ(first.state(), QProcess::Running) << "the first exporter went away";
    first.terminate();
    first.waitForFinished();
}

}  // namespace
