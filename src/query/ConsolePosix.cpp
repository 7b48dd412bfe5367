/*
 * Leaves the terminal as it is; callers need no platform check.
 */
#include "query/Console.h"

void WriteUtf8ToTheConsole() {}
