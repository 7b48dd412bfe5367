/*
 * Sends each blocking sleep to the replacement function while one is set, and to the system's
 * sleep otherwise.
 */
#include "base/Sleep.h"

#include "base/SystemSleep.h"

namespace {
std::function<void(unsigned)> g_sleeper;
}

void BlockingSleep(unsigned milliseconds) {
    if (g_sleeper) {
        g_sleeper(milliseconds);
        return;
    }
    SystemSleep(milliseconds);
}

void SetSleeperForTesting(std::function<void(unsigned)> sleeper) {
    g_sleeper = std::move(sleeper);
}
