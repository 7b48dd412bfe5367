// zorbalin-exporter: IGI 2 servers for Prometheus, in the blackbox exporter's
// multi-target style.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "base/Version.h"
#include "exporter/Exporter.h"
#include "exporter/ExporterOptions.h"
#include "exporter/HttpServer.h"
#include "exporter/ReloadSignal.h"
#include "exporter/RequestBounds.h"
#include "exporter/TargetList.h"
#include "exporter/WebConfig.h"
#include "logfmt/Log.h"
#include "query/Console.h"
#include "query/ExitStatus.h"
#include "query/ProgramArguments.h"

namespace {

// What ends the exporter, as a log line of level error. Our messages are
// Windows-1250, as the server list's names in them are; the log is UTF-8.
void Complain(const Text& message) {
    Log(LogLevel::Error, cp1250::ToUtf8(message));
}

}  // namespace

int main(int argc, char** argv) {
    WriteUtf8ToTheConsole();
    const std::vector<std::string> arguments = ProgramArguments(argc, argv);
    const ParsedCommandLine parsed = ParseExporterCommandLine(arguments);
    switch (parsed.action) {
        case ParsedCommandLine::Action::Help:
            std::fputs(ExporterHelp().c_str(), stdout);
            return exit_status::kAnswered;
        case ParsedCommandLine::Action::Version:
            std::printf("zorbalin-exporter %s\n", kVersion);
            return exit_status::kAnswered;
        case ParsedCommandLine::Action::UsageError:
            Complain(parsed.problem + " (see --help)");
            return exit_status::kUsage;
        case ParsedCommandLine::Action::Run:
            break;
    }
    const ExporterOptions& options = parsed.options;
    SetLogging(options.log);
    try {
        ExporterSettings settings{.timeouts = options.timeouts,
                                  .maxConcurrentProbes = options.maxConcurrentProbes,
                                  .playerMetrics = options.playerMetrics,
                                  .targets = {}};
        if (!options.targetsFile.empty()) {
            // A list that cannot be read is the user's to fix, as
            // zorbalin-query's --list is.
            try {
                settings.targets = LoadTargetList(options.targetsFile);
            } catch (const Failure& failure) {
                Complain(failure.message());
                return exit_status::kUsage;
            }
        }
        WebConfig web;
        if (!options.webConfigFile.empty()) {
            // As with the targets: a file that cannot be used is the user's
            // to fix, and the exporter never starts without what it asks.
            try {
                web = LoadWebConfig(options.webConfigFile);
            } catch (const Failure& failure) {
                Complain(failure.message());
                return exit_status::kUsage;
            }
        }
        Exporter exporter(std::move(settings));
        // Before the HTTP server's threads start, so that only its own
        // thread takes SIGHUP.
        const ReloadSignal reloadSignal([&exporter] { exporter.reloadTargets(); });
        HttpServer server(exporter, options.maxConcurrentProbes, web);
        const int port = server.bind(options.listen);
        // The line a service manager's journal, the tests and scripts read.
        Log(LogLevel::Info, "listening on " + options.listen.host + ":" + std::to_string(port),
            {{"version", kVersion},
             {"targets", options.targetsFile.empty() ? "any" : options.targetsFile}});
        if (const auto warning =
                OpenProbeWarning(options.listen.host, !options.targetsFile.empty())) {
            Log(LogLevel::Warn, *warning);
        }
        // serve() ends only when accepting connections failed for good.
        if (const std::optional<std::string> failure = server.serve()) {
            Complain(cp1250::FromUtf8(*failure));
            return exit_status::kCannotServe;
        }
        return exit_status::kAnswered;
    } catch (const Failure& failure) {
        Complain(failure.message());
    } catch (const std::exception& failure) {
        Complain(cp1250::FromUtf8(failure.what()));
    }
    return exit_status::kCannotServe;
}
