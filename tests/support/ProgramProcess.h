#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include "standin/StandinServer.h"

// The program (or what starts it) run as a process on the offscreen platform,
// as the end-to-end and package tests start it. Ended with SIGTERM at the
// latest when this goes out of scope.
class ProgramProcess {
public:
    static constexpr int kEndsMs = 5000;

    ProgramProcess(const QString& program, const QStringList& arguments, const QString& folder,
                   QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setWorkingDirectory(folder);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start();
        m_started = m_process.waitForStarted(kEndsMs);
        EXPECT_TRUE(m_started) << program.toStdString() << ": "
                               << m_process.errorString().toStdString();
    }
    ~ProgramProcess() { end(); }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool started() const { return m_started; }
    bool running() const { return m_process.state() == QProcess::Running; }

    // Sends SIGTERM, as a desktop session does at logout; a program that does
    // not end on it is a failure and is killed.
    void end() {
        if (!m_started || m_process.state() == QProcess::NotRunning) {
            return;
        }
        m_process.terminate();
        if (!m_process.waitForFinished(kEndsMs)) {
            ADD_FAILURE() << "the program did not end on SIGTERM";
            m_process.kill();
            m_process.waitForFinished(kEndsMs);
        }
    }

private:
    QProcess m_process;
    bool m_started = false;
};

inline std::size_t StatusQueries(const std::vector<standin::ReceivedDatagram>& record) {
    return static_cast<std::size_t>(std::count_if(
        record.begin(), record.end(), [](const auto& d) { return d.bytes == "\\status\\"; }));
}

// A started program that watches `server`: the first query goes out by itself
// as soon as the window runs; the second, 3 s later, shows that the program
// took the answer and went on polling. Nothing but status queries, all from
// one local endpoint.
inline void ExpectPolling(const standin::StandinServer& server) {
    using namespace std::chrono_literals;
    constexpr auto kFirstQuery = 10s;
    constexpr auto kSecondQuery = 10s;
    EXPECT_TRUE(server.waitUntil([](const auto& r) { return StatusQueries(r) >= 1; }, kFirstQuery));
    EXPECT_TRUE(
        server.waitUntil([](const auto& r) { return StatusQueries(r) >= 2; }, kSecondQuery));
    const std::vector<standin::ReceivedDatagram> record = server.received();
    ASSERT_FALSE(record.empty());
    for (const standin::ReceivedDatagram& d : record) {
        EXPECT_EQ(d.bytes, "\\status\\");
        EXPECT_EQ(d.sender, record.front().sender) << "one local endpoint for the whole run";
    }
}
