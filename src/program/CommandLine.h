#pragma once

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

#include "base/Text.h"
#include "logfmt/Log.h"

// The Qt side the programs on Qt Core share (zorbalin-query, zorbalin-rcon,
// zorbalin-watch). Arguments, the environment and file names come from Qt as
// Unicode; everything behind them works in Windows-1250 like the window.
// Standard output and standard error get UTF-8.

// Unicode to Windows-1250 (a character the code page lacks becomes "?", as
// in the window) and back.
Text FromUnicode(const QString& text);
QString ToUnicode(const Text& text);

// A file name as our file functions take it: UTF-8, on every system.
std::string FileName(const QString& name);

// A line on standard output, made printable and flushed at once, so that a
// script reading a pipe sees it as soon as it is known.
void PrintLine(const Text& line);
// A line that is UTF-8 already (JSON, which escapes control characters
// itself), as it is.
void PrintUtf8Line(const QByteArray& line);
// "<program>: <message>" on standard error, made printable.
void Complain(const Text& message);

// The exit status once everything is written: `status` when standard output
// took all of it (the final flush included), otherwise 74 once standard
// error says so, since a script must not take lost output for success.
int Finished(int status);

// The command line of one program: help, version and time-out options, the
// usage message, and the exit statuses for both.
class CommandLine {
public:
    // Names the application (the version is the project's); `description`
    // heads the help and `epilogue` ends it (the exit statuses).
    CommandLine(const QString& program, const QString& description, QString epilogue);

    QCommandLineParser& parser() { return m_parser; }

    // --timeout MS, 1 to 60000, the window's 700 when not given.
    void addTimeoutOption(const QString& description);

    // Parses the arguments (the program's name first). Nothing when the
    // program is to go on; otherwise its exit status: 0 once the help or
    // the version is printed (74 when it could not be), 64 once a usage
    // error is told.
    std::optional<int> parse(const QStringList& arguments);

    std::chrono::milliseconds timeout() const { return m_timeout; }

    // --log.level and --log.format, as every program that writes the log
    // takes them (logfmt/LogOptions.h).
    void addLogOptions();
    LogSettings logSettings() const { return m_log; }

    // The option's value as a whole number within `low` .. `high` (read as
    // the window reads numbers), `fallback` when the option is not given.
    // Nothing once the usage error is told.
    std::optional<int> number(const QCommandLineOption& option, int fallback, int low, int high);

    // Tells the usage error with a pointer to --help; returns 64.
    static int usageError(const Text& message);

private:
    QCommandLineParser m_parser;
    QString m_epilogue;
    std::optional<QCommandLineOption> m_timeoutOption;
    std::chrono::milliseconds m_timeout;
    std::vector<QCommandLineOption> m_logOptions;
    LogSettings m_log;
};
