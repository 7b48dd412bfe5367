#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

// The stand-in built beside the tests; its target sets the path.
#ifndef ZB_STANDIN_EXECUTABLE
#error "ZB_STANDIN_EXECUTABLE names igi2-standin"
#endif

// igi2-standin as a process, started and driven as its user would: its
// input takes commands (and on Linux SIGUSR1 toggles silence, SIGUSR2 closes
// and reopens its port). It prints a line per datagram, which counts the polls.
class StandinProcess {
public:
    static constexpr int kStartMs = 10000;

    // `options` after the port and the still simulation: "--login-idle", "6" ...
    explicit StandinProcess(const QStringList& options = {}) {
        m_process.start(QStringLiteral(ZB_STANDIN_EXECUTABLE),
                        QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                    QStringLiteral("--step-ms"), QStringLiteral("0")} +
                            options);
        EXPECT_TRUE(m_process.waitForStarted(kStartMs));
        static const QRegularExpression kListening(
            QStringLiteral(R"(listening on 127\.0\.0\.1:(\d+))"));
        (void)QTest::qWaitFor([this] { return kListening.match(output()).hasMatch(); }, kStartMs);
        m_port = kListening.match(output()).captured(1).toInt();
    }
    ~StandinProcess() {
        m_process.terminate();
        m_process.waitForFinished(kStartMs);
    }

    int port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }
    void command(const char* line) {
        m_process.write(line);
        m_process.write("\n");
        m_process.waitForBytesWritten(kStartMs);
    }
    int polls() { return static_cast<int>(output().count(QStringLiteral("|\\status\\|"))); }
    bool pollsReach(int count, int boundMs) {
        return QTest::qWaitFor([&] { return polls() >= count; }, boundMs);
    }
    // Everything it printed so far.
    QString output() {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output;
    }

private:
    QProcess m_process;
    QString m_output;
    int m_port = 0;
};
