/*
 * Routes Qt's messages into the process's log: once LogQtMessages has installed Write, each
 * message is given a level, filtered by it and logged with its text.
 */
#include "watch/QtLog.h"

#include <QString>
#include <QtGlobal>

#include <cstring>
#include <vector>

#include "logfmt/Log.h"

namespace {

LogLevel LevelOf(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return LogLevel::Debug;
        case QtInfoMsg:
            return LogLevel::Info;
        case QtWarningMsg:
            return LogLevel::Warn;
        case QtCriticalMsg:
        case QtFatalMsg:
            return LogLevel::Error;
    }
    return LogLevel::Warn;
}

void Write(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const LogLevel level = LevelOf(type);
    // Checked first, so that a message below the log's level costs no string conversion.
    if (!Logs(level)) {
        return;
    }
    std::vector<LogField> fields = {{"text", text.toStdString()}};
    // Qt names the category "default" when the caller chose none, so it would tell a reader
    // nothing.
    if (context.category != nullptr && std::strcmp(context.category, "default") != 0) {
        fields.emplace_back("category", context.category);
    }
    Log(level, "qt", fields);
}

}  // namespace

void LogQtMessages() {
    qInstallMessageHandler(Write);
}
