/*
 * Reads a program's command line with Qt's parser and writes what the program has to say. A
 * program constructs CommandLine, adds the optional options it takes, then calls parse, which
 * gives an exit status to leave with or nullopt to go on. Output goes through Write, which
 * remembers the first failure on standard output in g_outputError. Finished turns that into the
 * exit status, so it belongs after the last line printed.
 */
#include "program/CommandLine.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/IntegerText.h"
#include "base/Version.h"
#include "channel/UdpChannel.h"
#include "logfmt/LogOptions.h"
#include "program/BrokenPipe.h"
#include "program/Printable.h"
#include "query/Console.h"
#include "query/ExitStatus.h"

namespace {

// In milliseconds, the upper bound parse sets for --timeout.
constexpr int kLongestTimeout = 60000;

// The first failure to write standard output, as errno told it; 0 while
// everything went out.
int g_outputError = 0;

void Write(std::FILE* stream, const QByteArray& bytes) {
    const auto size = static_cast<std::size_t>(bytes.size());
    // Cleared so that an error left by some earlier call is not taken for this write's.
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, size, stream) == size;
    // Flushed on each call, so that a full disk or a closed pipe shows here and not after the
    // status is chosen.
    const bool flushed = std::fflush(stream) == 0;
    // A complaint that cannot be written has nowhere else to go; only lost
    // output changes the exit status.
    if (stream == stdout && (!written || !flushed) && g_outputError == 0) {
        // A failure that sets no errno is kept as EIO, since 0 would mean that nothing was lost.
        g_outputError = errno != 0 ? errno : EIO;
    }
}

void Write(std::FILE* stream, const QString& text) {
    Write(stream, text.toUtf8());
}

QString ProgramName() {
    return QCoreApplication::applicationName();
}

}  // namespace

Text FromUnicode(const QString& text) {
    return cp1250::FromUtf8(text.toUtf8().toStdString());
}

QString ToUnicode(const Text& text) {
    return QString::fromStdString(cp1250::ToUtf8(text));
}

// File names stay UTF-8, unlike the Windows-1250 text that FromUnicode makes.
std::string FileName(const QString& name) {
    return name.toUtf8().toStdString();
}

// The newline is added after Printable, so only the line's own text passes through it.
void PrintLine(const Text& line) {
    Write(stdout, ToUnicode(Printable(line)) + QLatin1Char('\n'));
}

// The bytes go out as given, without Printable or any conversion: the caller answers for both.
void PrintUtf8Line(const QByteArray& line) {
    Write(stdout, line + '\n');
}

// Passes the status through when all output went out; otherwise lost output outweighs whatever the
// status was. Complain writes to standard error, so it cannot change g_outputError.
int Finished(int status) {
    if (std::fflush(stdout) != 0 && g_outputError == 0) {
        g_outputError = errno != 0 ? errno : EIO;
    }
    if (g_outputError == 0) {
        return status;
    }
    Complain(Text("standard output: ") + std::strerror(g_outputError) +
             "; what was to be shown is lost");
    return exit_status::kOutputLost;
}

void Complain(const Text& message) {
    Write(stderr,
          ProgramName() + QStringLiteral(": ") + ToUnicode(Printable(message)) + QLatin1Char('\n'));
}

CommandLine::CommandLine(const QString& program, const QString& description, QString epilogue)
    : m_epilogue(std::move(epilogue)), m_timeout(UdpChannel::kDefaultReceiveTimeout) {
    WriteUtf8ToTheConsole();
    LetWritesToAClosedPipeFail();
    // ProgramName reads this back, so it has to be set before the first complaint or help text.
    QCoreApplication::setApplicationName(program);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    m_parser.setApplicationDescription(description);
    // Options end at the first positional argument: a bot that passes a
    // player's text as a command must not have it read as an option (a
    // --password-file of someone else's choosing). "--" ends them too.
    m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // Our own help and version options, not addHelpOption()'s: that one
    // offers --help-all for Qt's own options, which these programs do not
    // take, and both describe themselves in Qt's words.
    m_parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                          QStringLiteral("Show this help and exit.")));
    m_parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                          QStringLiteral("Show the version and exit.")));
}

// Call before parse, which knows only the options added by then and looks at the timeout only if
// this was called.
void CommandLine::addTimeoutOption(const QString& description) {
    m_timeoutOption.emplace(QStringLiteral("timeout"), description, QStringLiteral("MS"));
    m_parser.addOption(*m_timeoutOption);
}

// Call at most once and before parse: parse pairs m_logOptions with kLogOptions by index, so both
// must have the same order and length.
void CommandLine::addLogOptions() {
    for (const LogOption& log : kLogOptions) {
        // A sentence, as the other options are described.
        QString help = QString::fromUtf8(log.help) + QStringLiteral(" (default ") +
                       QString::fromLatin1(log.shown(m_log)) + QStringLiteral(").");
        // The table's help starts in lower case: "how log lines are written: logfmt or json"
        // becomes "How log lines are written: logfmt or json (default logfmt)."
        help[0] = help[0].toUpper();
        // Qt takes option names without their dashes, so "--log.level" is cut to "log.level".
        m_logOptions.emplace_back(QString::fromLatin1(log.name).mid(2), help,
                                  QString::fromLatin1(log.value));
        m_parser.addOption(m_logOptions.back());
    }
}

std::optional<int> CommandLine::parse(const QStringList& arguments) {
    // Unlike process(), parse() neither prints nor exits on an error, which leaves the words and
    // the status to usageError.
    if (!m_parser.parse(arguments)) {
        return usageError(FromUnicode(m_parser.errorText()));
    }
    // Help and version come before the values are checked, so --help together with --timeout=0
    // still shows the help. An unknown option has already ended the run above.
    if (m_parser.isSet(QStringLiteral("help"))) {
        Write(stdout, m_parser.helpText() + QLatin1Char('\n') + m_epilogue);
        return Finished(exit_status::kAnswered);
    }
    if (m_parser.isSet(QStringLiteral("version"))) {
        Write(stdout, ProgramName() + QLatin1Char(' ') + QCoreApplication::applicationVersion() +
                          QLatin1Char('\n'));
        return Finished(exit_status::kAnswered);
    }
    if (m_timeoutOption) {
        const auto milliseconds =
            number(*m_timeoutOption, static_cast<int>(m_timeout.count()), 1, kLongestTimeout);
        // number() has complained already; only the status is left to give.
        if (!milliseconds) {
            return exit_status::kUsage;
        }
        m_timeout = std::chrono::milliseconds(*milliseconds);
    }
    for (std::size_t i = 0; i < m_logOptions.size(); ++i) {
        const QCommandLineOption& option = m_logOptions[i];
        // When an option is given twice, Qt returns the last value.
        const std::string value = m_parser.value(option).toStdString();
        // isSet is asked first because an option not given has an empty value, which set would
        // refuse.
        if (m_parser.isSet(option) && !kLogOptions[i].set(m_log, value)) {
            return usageError(FromUnicode(QStringLiteral("bad value '") + m_parser.value(option) +
                                          QStringLiteral("' for ") +
                                          QString::fromLatin1(kLogOptions[i].name)));
        }
    }
    return std::nullopt;
}

// The fallback is returned without a range check. nullopt means the complaint is already written,
// so a caller must not complain again.
std::optional<int> CommandLine::number(const QCommandLineOption& option, int fallback, int low,
                                       int high) {
    if (!m_parser.isSet(option)) {
        return fallback;
    }
    const Text text = FromUnicode(m_parser.value(option));
    std::int32_t value = 0;
    // Both bounds are allowed: for --timeout, 1 and 60000 pass while 0 and 60001 fail.
    if (!TryTextToInt(text, value) || value < low || value > high) {
        usageError("--" + FromUnicode(option.names().constFirst()) + ": '" + text +
                   "' is not a whole number from " + IntToText(low) + " to " + IntToText(high));
        return std::nullopt;
    }
    return value;
}

// Returns the status so that a caller can complain and leave in one statement. Both lines go to
// standard error, which keeps them out of output that is piped on.
int CommandLine::usageError(const Text& message) {
    Complain(message);
    Write(stderr, QStringLiteral("Try '") + ProgramName() +
                      QStringLiteral(" --help' for more information.\n"));
    return exit_status::kUsage;
}
