// zorbalin-rcon: remote administration of a game server for scripts, with
// the window's login and command exchanges.
#include <QCoreApplication>

#include <vector>

#include "base/Failure.h"
#include "base/IntegerText.h"
#include "cli/PasswordFile.h"
#include "cli/RconSession.h"
#include "program/CommandLine.h"
#include "query/ExitStatus.h"
#include "query/ServerAddress.h"
#include "translation/InstallTranslation.h"

namespace {

// The precedence told here, file before variable, is the order of the branches in Password.
const QString kDescription = QStringLiteral(
    "Logs in to the remote administration of an IGI 2 game server, as the\n"
    "Zorbalin window does, sends each COMMAND in turn and prints the content of\n"
    "every reply, one per line. Without a command it only logs in, which checks\n"
    "the password.\n"
    "\n"
    "The password is never taken from the command line, where every user of\n"
    "the machine could read it: it comes from the file of --password-file (its\n"
    "first line) or else from the environment variable ZORBALIN_RCON_PASSWORD,\n"
    "in UTF-8, and is never printed.");

// The name is also spelled out in the description above and in the usage error of Password; a
// change has to reach all three.
const char kPasswordVariable[] = "ZORBALIN_RCON_PASSWORD";

// The password as the wire takes it; nothing once the usage error is told.
std::optional<Text> Password(const QCommandLineParser& parser, const QCommandLineOption& file) {
    Text password;
    // The file wins over the variable, and there is no falling back: a file that cannot be read,
    // or whose first line is empty, is a usage error even when the variable is set.
    if (parser.isSet(file)) {
        const QString path = parser.value(file);
        try {
            const PasswordFile read = ReadPasswordFile(FileName(path));
            password = read.password;
            // Only a warning: the password is used all the same and the run goes on.
            if (read.readableByOthers) {
                Complain("warning: others than its owner may read the password file '" +
                         FromUnicode(path) + "' (chmod 600 it)");
            }
        } catch (const Failure& failure) {
            CommandLine::usageError("the password file '" + FromUnicode(path) +
                                    "': " + failure.message());
            return std::nullopt;
        }
    } else if (qEnvironmentVariableIsSet(kPasswordVariable)) {
        // A variable that is set but empty also comes through here and is refused by the check
        // below, with "the password is empty" rather than "no password".
        password = FromUnicode(qEnvironmentVariable(kPasswordVariable));
    } else {
        CommandLine::usageError(
            "no password: set ZORBALIN_RCON_PASSWORD or give --password-file FILE");
        return std::nullopt;
    }
    // One check for both sources, so that an empty password never reaches the login.
    if (password.empty()) {
        CommandLine::usageError("the password is empty");
        return std::nullopt;
    }
    return password;
}

}  // namespace

// Everything that can be a usage error is checked before RunRcon, so a mistake in the last command
// does not leave the earlier ones already carried out on the server.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    InstallSystemTranslation();
    CommandLine commandLine(QStringLiteral("zorbalin-rcon"), kDescription,
                            ToUnicode(ExitStatusHelp(Program::Rcon, "Exit status:")));
    QCommandLineParser& parser = commandLine.parser();
    parser.addPositionalArgument(QStringLiteral("server"),
                                 QStringLiteral("The server; the port is 26001 when left out."),
                                 QStringLiteral("HOST[:PORT]"));
    parser.addPositionalArgument(
        QStringLiteral("commands"),
        QStringLiteral("Commands without the leading \"/\", e.g. \"sv listmaps\"."),
        QStringLiteral("[COMMAND...]"));
    const QCommandLineOption passwordFile(
        QStringLiteral("password-file"),
        QStringLiteral("Read the password from the first line of FILE (UTF-8)."),
        QStringLiteral("FILE"));
    parser.addOption(passwordFile);
    commandLine.addTimeoutOption(
        QStringLiteral("How long to wait for the login's answer, and the silence that ends "
                       "a command's replies, 1 to 60000 ms (default 700)."));

    if (const auto done = commandLine.parse(QCoreApplication::arguments())) {
        return *done;
    }
    RconRequest request;
    // Read only after parse has succeeded, since the value comes from the command line.
    request.timeout = commandLine.timeout();
    const QStringList arguments = parser.positionalArguments();
    // Also guards constFirst() below, which must not be called on an empty list.
    if (arguments.isEmpty()) {
        return CommandLine::usageError("no server given");
    }
    Text problem;
    const auto server = ParseServerArgument(FromUnicode(arguments.constFirst()), problem);
    if (!server) {
        return CommandLine::usageError("'" + FromUnicode(arguments.constFirst()) + "': " + problem);
    }
    request.server = *server;
    // Index 0 is the server, so i is also the command's number as the user counts it: with HOST
    // "sv listmaps" "" the loop stops at i = 2 and says "command 2 is empty".
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        request.commands.push_back(FromUnicode(arguments.at(i)));
        if (request.commands.back().empty()) {
            return CommandLine::usageError("command " + IntToText(i) + " is empty");
        }
    }
    // Comes after the checks of the arguments, so the password file is neither opened nor warned
    // about when the command line is already wrong.
    const auto password = Password(parser, passwordFile);
    if (!password) {
        // Password has told the reason by now; only the status is left to return.
        return exit_status::kUsage;
    }
    request.password = *password;

    // Each reply is printed as it is handed over, so output may already have appeared when a later
    // command fails; the exit status, not the presence of output, tells whether the run succeeded.
    const RconOutcome outcome = RunRcon(request, [](const Text& content) { PrintLine(content); });
    // The problem text has a meaning only for a status other than kAnswered.
    if (outcome.status != exit_status::kAnswered) {
        Complain(Describe(request.server) + ": " + outcome.problem);
    }
    return Finished(outcome.status);
}
