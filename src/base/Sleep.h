#pragma once

#include <functional>

// Blocks the thread for the given time. No event of any kind is processed
// meanwhile: the window neither repaints nor responds and no timer ticks.
void BlockingSleep(unsigned milliseconds);

// Tests replace the sleep (to record it and return at once); an empty
// function restores the real one.
void SetSleeperForTesting(std::function<void(unsigned)> sleeper);
