// SIGHUP, as `systemctl reload zorbalin-exporter` sends it, to the built
// exporter: it reads its targets file again and goes on serving, with the
// old list when the new one is bad. Linux only: Windows has no SIGHUP.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>

#include <signal.h>

#include <chrono>

#include "support/WorkingFolder.h"

namespace {

using ::testing::HasSubstr;

// Reads the process' standard error until a line containing `wanted`, at
// most 10 s; all it read.
std::string ReadUntil(QProcess& process, std::string& said, const std::string& wanted) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (said.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < end) {
        process.waitForReadyRead(1000);
        said += process.readAll().toStdString();
    }
    return said;
}

TEST(ExporterSignal, HangUpReloadsTheTargetsAndABadListIsKept) {
    WorkingFolder folder;
    WorkingFolder::write("targets.txt", "127.0.0.1:26001\n");
    QProcess exporter;
    exporter.setReadChannel(QProcess::StandardError);
    exporter.start(QStringLiteral(ZB_EXPORTER_EXECUTABLE),
                   {QStringLiteral("--web.listen-address=127.0.0.1:0"),
                    QStringLiteral("--targets=targets.txt")});
    ASSERT_TRUE(exporter.waitForStarted());
    std::string said;
    ASSERT_THAT(ReadUntil(exporter, said, "listening on 127.0.0.1:"),
                HasSubstr("level=info msg=\"listening on 127.0.0.1:"));

    WorkingFolder::write("targets.txt", "127.0.0.1:26001\n127.0.0.1:26005\n");
    ASSERT_EQ(::kill(static_cast<pid_t>(exporter.processId()), SIGHUP), 0);
    EXPECT_THAT(ReadUntil(exporter, said, "targets reloaded"),
                HasSubstr("msg=\"targets reloaded\" file=targets.txt targets=2"));

    WorkingFolder::write("targets.txt", "127.0.0.1:26001\nhost:0\n");
    ASSERT_EQ(::kill(static_cast<pid_t>(exporter.processId()), SIGHUP), 0);
    EXPECT_THAT(ReadUntil(exporter, said, "cannot reload"),
                HasSubstr("level=error msg=\"cannot reload the targets, the old list stays in "
                          "use\" file=targets.txt problem=\"targets.txt: line 2"));
    EXPECT_EQ(exporter.state(), QProcess::Running) << "SIGHUP ended it: " << said;
    exporter.terminate();
    exporter.waitForFinished();
}

}  // namespace
