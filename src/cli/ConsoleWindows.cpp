/*
 * Switches the output code page of the process's console to UTF-8.
 */
#include <windows.h>

#include "Console.h"

void WriteUtf8ToTheConsole() {
    ::SetConsoleOutputCP(CP_UTF8);
}
