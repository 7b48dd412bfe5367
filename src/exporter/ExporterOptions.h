#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Text.h"
#include "exporter/Exporter.h"
#include "exporter/HttpServer.h"
#include "logfmt/Log.h"

// The command line of zorbalin-exporter, in the Prometheus exporters' style:
// --web.listen-address=HOST:PORT and the like, "--name value" or
// "--name=value".
struct ExporterOptions {
    ListenAddress listen{.host = "127.0.0.1", .port = 9947};
    std::string targetsFile;  // empty: every target may be probed
    int maxConcurrentProbes = 100;
    ProbeTimeouts timeouts;
    bool playerMetrics = false;
    LogSettings log;
    std::string webConfigFile;  // empty: plain HTTP, no password
};

// What a command line asks for.
struct ParsedCommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    ExporterOptions options;
    Text problem;  // for UsageError, one line (Windows-1250, as every message of ours)
};

ParsedCommandLine ParseExporterCommandLine(const std::vector<std::string>& arguments);

// The --help text: the options and the exit statuses.
std::string ExporterHelp();
