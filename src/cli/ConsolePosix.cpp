#include "Console.h"

void WriteUtf8ToTheConsole() {}
