#include <windows.h>

#include "SystemSleep.h"

void SystemSleep(unsigned milliseconds) {
    ::Sleep(milliseconds);
}
