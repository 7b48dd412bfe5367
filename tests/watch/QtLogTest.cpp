// Qt's own warnings land in the log as lines of its form, not as Qt's bare
// text between them.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QtGlobal>

#include <string>
#include <vector>

#include "logfmt/Log.h"
#include "watch/QtLog.h"

namespace {

Q_LOGGING_CATEGORY(kNetworkCategory, "qt.network.ssl")

TEST(QtLog, QtsMessagesBecomeLogLinesOfTheirLevel) {
    std::vector<std::string> lines;
    {
        const LogCapture capture([&](const std::string& line) { lines.push_back(line); });
        LogQtMessages();
        qWarning("QIODevice::read (QNetworkReplyHttpImpl): device not open");
        qCCritical(kNetworkCategory, "handshake \"failed\"");
        qDebug("below the log's level");
        qInstallMessageHandler(nullptr);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(
        lines[0].find(
            R"(level=warn msg=qt text="QIODevice::read (QNetworkReplyHttpImpl): device not open")"),
        std::string::npos)
        << lines[0];
    EXPECT_NE(
        lines[1].find(R"(level=error msg=qt text="handshake \"failed\"" category=qt.network.ssl)"),
        std::string::npos)
        << lines[1];
}

}  // namespace
