#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "query/Console.h"

namespace {

// The console's output code page before this program changed it; 0 while
// unchanged. The console belongs to the command prompt that started the
// program and outlives it: left on UTF-8, it would show the next program's
// text (a batch file's echo of Polish letters in the user's own code page)
// wrongly. Atomic: the interrupt handler below runs on a thread of its own.
std::atomic<UINT> g_codePageBefore{0};

void RestoreTheCodePage() {
    const UINT before = g_codePageBefore.exchange(0);
    if (before == 0) {
        return;
    }
    // Whatever is still buffered was written as UTF-8 and must reach the
    // console while it reads UTF-8.
    std::fflush(nullptr);
    ::SetConsoleOutputCP(before);
}

// Ctrl-C and Ctrl-Break, and the console window being closed, end the
// program without running the functions registered with atexit.
BOOL WINAPI RestoreTheCodePageOnInterrupt(DWORD /*event*/) {
    RestoreTheCodePage();
    return FALSE;  // the next handler, by default the one that ends the program
}

}  // namespace

void WriteUtf8ToTheConsole() {
    const UINT before = ::GetConsoleOutputCP();
    // 0: the program has no console (started by a service or a scheduled
    // task without one), so there is nothing to change or to restore.
    if (before == 0 || before == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) {
        return;
    }
    g_codePageBefore = before;
    std::atexit(RestoreTheCodePage);
    ::SetConsoleCtrlHandler(RestoreTheCodePageOnInterrupt, TRUE);
}
