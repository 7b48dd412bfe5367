#pragma once

#include <optional>
#include <string_view>

#include "exporter/Exposition.h"

// The exporter process's own figures, the process_* metrics that Prometheus'
// client libraries write on /metrics and that the usual dashboards and alerts
// for any exporter read. What a system does not give is left out.
struct ProcessFigures {
    std::optional<double> cpuSeconds;        // user and system time
    std::optional<double> residentBytes;     // the working set on Windows
    std::optional<double> virtualBytes;      // the private bytes on Windows
    std::optional<double> openFds;           // the handle count on Windows
    std::optional<double> maxFds;            // none on Windows: handles have no limit to read
    std::optional<double> startTimeSeconds;  // since the Unix epoch
};

// The figures now, from the system (ProcessMetricsPosix.cpp,
// ProcessMetricsWindows.cpp).
ProcessFigures ReadProcessFigures();

// The figures' families, with the client libraries' names, types and help.
void WriteProcessMetrics(const ProcessFigures& figures, Exposition& out);

// What Linux's /proc/self/stat says of the process: its start in clock ticks
// after boot, its virtual size in bytes and its resident size in pages.
struct ProcStat {
    double startTicks = 0;
    double virtualBytes = 0;
    double residentPages = 0;
};

// The fields of /proc/self/stat; nothing for a text that is not one. The
// program's name, the second field, is in parentheses and may hold spaces
// and parentheses itself: the fields after it are counted from the last ")".
std::optional<ProcStat> ParseProcStat(std::string_view stat);

// The boot time ("btime", seconds since the Unix epoch) of /proc/stat.
std::optional<double> ParseBootTime(std::string_view stat);
