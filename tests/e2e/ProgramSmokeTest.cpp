// The built program itself, started as a user starts it: in a folder whose
// config.cfg names a stand-in server, on the offscreen platform.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "StandinServer.h"

namespace {

using namespace std::chrono_literals;

// The first query comes as soon as the window runs; the next one 3 s later.
constexpr auto kFirstQuery = 10s;
constexpr auto kSecondQuery = 10s;
constexpr int kEndsMs = 5000;

std::size_t StatusQueries(const std::vector<standin::ReceivedDatagram>& record) {
    return static_cast<std::size_t>(std::count_if(
        record.begin(), record.end(), [](const auto& d) { return d.bytes == "\\status\\"; }));
}

TEST(ProgramSmoke, PollsTheServerItsConfigNames) {
    standin::StandinServer server;
    server.start();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string config = "Stand-in\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\n";
    std::ofstream(folder.filePath(QStringLiteral("config.cfg")).toStdString(), std::ios::binary)
        << config;

    QProcess program;
    program.setProgram(QString::fromUtf8(ZB_ZORBALIN_EXECUTABLE));
    program.setWorkingDirectory(folder.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start();
    ASSERT_TRUE(program.waitForStarted(kEndsMs)) << program.errorString().toStdString();

    // The first query goes out by itself; the second shows that the program
    // took the answer and went on polling.
    EXPECT_TRUE(server.waitUntil([](const auto& r) { return StatusQueries(r) >= 1; }, kFirstQuery));
    EXPECT_TRUE(
        server.waitUntil([](const auto& r) { return StatusQueries(r) >= 2; }, kSecondQuery));
    EXPECT_EQ(program.state(), QProcess::Running);
    const std::vector<standin::ReceivedDatagram> record = server.received();
    ASSERT_FALSE(record.empty());
    for (const standin::ReceivedDatagram& d : record) {
        EXPECT_EQ(d.bytes, "\\status\\");
        EXPECT_EQ(d.sender, record.front().sender) << "one local endpoint for the whole run";
    }

    program.terminate();
    if (!program.waitForFinished(kEndsMs)) {
        ADD_FAILURE() << "the program did not end on SIGTERM";
        program.kill();
        program.waitForFinished(kEndsMs);
    }
    std::ifstream in(folder.filePath(QStringLiteral("config.cfg")).toStdString(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), config);
}

}  // namespace
