// zorbalin-exporter: IGI 2 servers for Prometheus, in the blackbox exporter's
// multi-target style.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "exporter/Exporter.h"
#include "exporter/ExporterOptions.h"
#include "exporter/HttpServer.h"
#include "exporter/TargetList.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const ParsedCommandLine parsed = ParseExporterCommandLine(arguments);
    switch (parsed.action) {
        case ParsedCommandLine::Action::Help:
            std::fputs(ExporterHelp().c_str(), stdout);
            return 0;
        case ParsedCommandLine::Action::Version:
            std::printf("zorbalin-exporter %s\n", ZB_VERSION);
            return 0;
        case ParsedCommandLine::Action::UsageError:
            std::fprintf(stderr, "zorbalin-exporter: %s (see --help)\n", parsed.problem.c_str());
            return 64;
        case ParsedCommandLine::Action::Run:
            break;
    }
    const ExporterOptions& options = parsed.options;
    try {
        ExporterSettings settings{.timeouts = options.timeouts,
                                  .maxConcurrentProbes = options.maxConcurrentProbes,
                                  .playerMetrics = options.playerMetrics,
                                  .targets = {}};
        if (!options.targetsFile.empty()) {
            settings.targets = LoadTargetList(options.targetsFile);
        }
        Exporter exporter(std::move(settings));
        HttpServer server(exporter, options.maxConcurrentProbes);
        const int port = server.bind(options.listen);
        // The one line a service manager's journal and the tests read.
        std::fprintf(stderr, "zorbalin-exporter: listening on %s:%d\n", options.listen.host.c_str(),
                     port);
        std::fflush(stderr);
        server.serve();
        return 0;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "zorbalin-exporter: %s\n", failure.message().c_str());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "zorbalin-exporter: %s\n", failure.what());
    }
    return 1;
}
