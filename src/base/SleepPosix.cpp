#include <time.h>

#include <cerrno>

#include "base/SystemSleep.h"

void SystemSleep(unsigned milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal cuts nanosleep short; the rest of the time is still slept.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
