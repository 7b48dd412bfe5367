/*
 * Gathers the process figures one source at a time. Each source that fails leaves its own fields
 * empty and the others go on, except that the start time needs both /proc/self/stat and
 * /proc/stat.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "exporter/ProcessMetrics.h"

// The CPU time and the file limit by POSIX calls; the rest from Linux's
// /proc, as Prometheus' client libraries read it, and left out where there
// is no /proc.

namespace {

// Reads to the end of the stream instead of asking for the size, which /proc files report as 0.
std::optional<std::string> FileText(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

ProcessFigures ReadProcessFigures() {
    ProcessFigures figures;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        figures.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    }
    rlimit files{};
    // The soft limit, the one in force; an unlimited one has no number to give and stays empty.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        figures.maxFds = static_cast<double>(files.rlim_cur);
    }
    std::error_code error;
    std::filesystem::directory_iterator fds("/proc/self/fd", error);
    if (!error) {
        double open = 0;
        // increment reports failure through `error` instead of throwing.
        for (auto fd = fds; fd != std::filesystem::directory_iterator(); fd.increment(error)) {
            if (error) {
                break;
            }
            ++open;
        }
        // A listing that broke off gives no figure rather than a partial count.
        if (!error) {
            figures.openFds = open;
        }
    }
    const std::optional<std::string> stat = FileText("/proc/self/stat");
    const std::optional<ProcStat> own = stat ? ParseProcStat(*stat) : std::nullopt;
    if (own) {
        figures.virtualBytes = own->virtualBytes;
        // The kernel counts this in pages: 1000 pages of 4096 bytes are 4096000 bytes.
        figures.residentBytes = own->residentPages * static_cast<double>(sysconf(_SC_PAGESIZE));
        const std::optional<std::string> system = FileText("/proc/stat");
        const std::optional<double> boot = system ? ParseBootTime(*system) : std::nullopt;
        const long ticks = sysconf(_SC_CLK_TCK);
        if (boot && ticks > 0) {
            // Boot at 1700000000 and 12345 ticks at 100 per second give 1700000123.45.
            figures.startTimeSeconds = *boot + own->startTicks / static_cast<double>(ticks);
        }
    }
    return figures;
}
