#include "Sleep.h"

#include <chrono>
#include <thread>

namespace {
std::function<void(unsigned)> g_sleeper;
}

void BlockingSleep(unsigned milliseconds) {
    if (g_sleeper) {
        g_sleeper(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetSleeperForTesting(std::function<void(unsigned)> sleeper) {
    g_sleeper = std::move(sleeper);
}
