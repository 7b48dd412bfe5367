#include "logfmt/Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<LogLevel> g_lowest{LogLevel::Info};
std::atomic<LogFormat> g_format{LogFormat::Logfmt};

// The one lock of the log, held for the write of a line and nothing else.
std::mutex g_writeMutex;
std::function<void(const std::string&)> g_sink;  // empty: standard error

void Write(const std::string& line) {
    const std::lock_guard lock(g_writeMutex);
    if (g_sink) {
        g_sink(line);
        return;
    }
    // One fwrite of the whole line, flushed at once: a line is never split
    // by another thread's, and the journal has it when it is written.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void SetLogging(const LogSettings& settings) {
    g_lowest = settings.lowest;
    g_format = settings.format;
}

bool Logs(LogLevel level) {
    return level >= g_lowest.load();
}

void Log(LogLevel level, std::string_view message, const std::vector<LogField>& fields) {
    if (!Logs(level)) {
        return;
    }
    Write(FormatLogLine(g_format.load(), std::chrono::system_clock::now(), level, message, fields));
}

void Log(const LogEntry& entry) {
    Log(entry.level, entry.message, entry.fields);
}

LogCapture::LogCapture(std::function<void(const std::string& line)> sink) {
    const std::lock_guard lock(g_writeMutex);
    g_sink = std::move(sink);
}

LogCapture::~LogCapture() {
    const std::lock_guard lock(g_writeMutex);
    g_sink = nullptr;
}
