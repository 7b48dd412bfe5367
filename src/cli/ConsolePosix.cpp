/*
 * Does nothing here, so the programs' UTF-8 goes out unchanged.
 */
#include "cli/Console.h"

void WriteUtf8ToTheConsole() {}
