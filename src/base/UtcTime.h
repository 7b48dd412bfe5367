#pragma once

#include <chrono>
#include <string>

// A moment as text, in UTC, made from the calendar of <chrono> (no system
// call, the same on every system). The forms the programs write:
enum class UtcForm {
    Milliseconds,  // 2026-12-15T03:04:05.678Z, RFC 3339: the log lines' time
    Seconds,       // 2026-12-15T03:04:05Z, RFC 3339: the times in JSON
    Readable,      // 2026-12-15 03:04:05: for a person on a web page
    FileName,      // 20261215-030405: in a file's name, no ':' for Windows
};

std::string UtcTimeText(std::chrono::system_clock::time_point time, UtcForm form);
