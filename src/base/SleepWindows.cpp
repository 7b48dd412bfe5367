/*
 * Implements the millisecond sleep directly through the Win32 Sleep call.
 */
#include <windows.h>

#include "base/SystemSleep.h"

void SystemSleep(unsigned milliseconds) {
    ::Sleep(milliseconds);
}
