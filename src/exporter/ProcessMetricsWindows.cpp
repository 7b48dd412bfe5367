#include <windows.h>

#include <psapi.h>

#include "exporter/ProcessMetrics.h"

// What Windows gives of a process, as Prometheus' client libraries write it
// there: the times of GetProcessTimes, the working set and the private bytes
// of GetProcessMemoryInfo, and the handle count in the place of open file
// descriptors. Windows has no limit of handles to read, so process_max_fds
// is left out.

namespace {

// FILETIME counts 100 ns from 1601-01-01.
double Ticks(const FILETIME& time) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<double>(value.QuadPart);
}

constexpr double kTicksPerSecond = 1e7;
// 1601-01-01 to 1970-01-01.
constexpr double kUnixEpochTicks = 116444736000000000.0;

}  // namespace

ProcessFigures ReadProcessFigures() {
    ProcessFigures figures;
    const HANDLE process = GetCurrentProcess();
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        figures.cpuSeconds = (Ticks(kernel) + Ticks(user)) / kTicksPerSecond;
        figures.startTimeSeconds = (Ticks(created) - kUnixEpochTicks) / kTicksPerSecond;
    }
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                             sizeof memory)) {
        figures.residentBytes = static_cast<double>(memory.WorkingSetSize);
        figures.virtualBytes = static_cast<double>(memory.PrivateUsage);
    }
    DWORD handles = 0;
    if (GetProcessHandleCount(process, &handles)) {
        figures.openFds = static_cast<double>(handles);
    }
    return figures;
}
