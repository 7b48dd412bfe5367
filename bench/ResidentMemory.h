#pragma once

#include <fstream>
#include <string>

// The resident memory of this process in kB, from /proc/self/status; 0
// where there is none.
inline double ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6));
        }
    }
    return 0;
}
