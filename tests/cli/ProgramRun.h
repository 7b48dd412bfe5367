#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/Text.h"

// One of the built programs run as a script runs it: its own process, its
// standard output and error captured, an environment without the password
// variable unless the test puts it there.
class ProgramRun {
public:
    // Only a failing test waits this long.
    static constexpr std::chrono::milliseconds kEnds{30000};

    // `prepare` may change how the process is started (where its output
    // goes) before it starts.
    ProgramRun(const char* program, const QStringList& arguments,
               const std::vector<std::pair<QString, QString>>& environment = {},
               const std::function<void(QProcess&)>& prepare = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ZORBALIN_RCON_PASSWORD"));
        for (const auto& [name, value] : environment) {
            env.insert(name, value);
        }
        m_process.setProcessEnvironment(env);
        if (prepare) {
            prepare(m_process);
        }
        m_process.start(QString::fromUtf8(program), arguments);
        EXPECT_TRUE(m_process.waitForStarted(static_cast<int>(kEnds.count())))
            << m_process.errorString().toStdString();
    }
    ~ProgramRun() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(static_cast<int>(kEnds.count()));
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Waits for the end; the exit status, or -1 when the program did not end
    // by itself within the bound or crashed (which fails the test).
    int exitStatus() {
        if (!m_process.waitForFinished(static_cast<int>(kEnds.count()))) {
            ADD_FAILURE() << "the program did not end within the bound";
            return -1;
        }
        m_out += m_process.readAllStandardOutput().toStdString();
        m_err += m_process.readAllStandardError().toStdString();
        if (m_process.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "the program crashed; standard error:\n" << m_err;
            return -1;
        }
        return m_process.exitCode();
    }

    // What the program wrote, in UTF-8; complete once exitStatus() returned.
    const std::string& out() const { return m_out; }
    const std::string& err() const { return m_err; }

    // The standard output's lines, without their line ends.
    std::vector<std::string> outLines() const {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = m_out.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(m_out.substr(start, end - start));
        }
        if (start < m_out.size()) {
            lines.push_back(m_out.substr(start));
        }
        return lines;
    }

private:
    QProcess m_process;
    std::string m_out;
    std::string m_err;
};

inline QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "127.0.0.1:<port>" for a stand-in.
inline QString LoopbackServer(std::uint16_t port) {
    return QStringLiteral("127.0.0.1:") + QString::number(port);
}
