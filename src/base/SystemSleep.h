#pragma once

// Blocks the thread for the given time with the system's own sleep; one file
// per system (SleepPosix.cpp, SleepWindows.cpp).
void SystemSleep(unsigned milliseconds);
