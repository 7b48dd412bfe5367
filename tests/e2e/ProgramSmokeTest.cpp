// The built program itself, started as a user starts it: in a folder whose
// config.cfg names a stand-in server, on the offscreen platform.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>

#include "standin/StandinServer.h"
#include "support/ProgramProcess.h"

namespace {

TEST(ProgramSmoke, PollsTheServerItsConfigNames) {
    standin::StandinServer server;
    server.start();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string config = "Stand-in\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\n";
    std::ofstream(folder.filePath(QStringLiteral("config.cfg")).toStdString(), std::ios::binary)
        << config;

    ProgramProcess program(QString::fromUtf8(ZB_ZORBALIN_EXECUTABLE), {}, folder.path());
    ASSERT_TRUE(program.started());
    ExpectPolling(server);
    EXPECT_TRUE(program.running());

    program.end();
    std::ifstream in(folder.filePath(QStringLiteral("config.cfg")).toStdString(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), config);
}

}  // namespace
