// The console belongs to the command prompt that started the command-line
// programs and outlives them: the output code page they switch to UTF-8 must
// be the console's own again once they have exited.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "query/Console.h"

namespace {

constexpr char kChildVariable[] = "ZB_CONSOLE_TEST_CHILD";
// The US OEM code page: any page but UTF-8 will do.
constexpr UINT kUsersCodePage = 437;
constexpr DWORD kChildEndsMs = 30000;

// Run by the test below, in a process of its own that shares this console,
// as a program started from a command prompt does.
TEST(ConsoleChild, SwitchesTheConsoleToUtf8) {
    if (std::getenv(kChildVariable) == nullptr) {
        GTEST_SKIP() << "run by the next test in a process of its own";
    }
    WriteUtf8ToTheConsole();
    EXPECT_EQ(::GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
}

TEST(Console, TheOutputCodePageIsTheConsolesOwnAgainAfterTheProgramExits) {
    // Run without a console (by a scheduler, or by Wine with its output to a
    // pipe), the test makes one of its own for the child to share.
    const bool madeAConsole = ::GetConsoleOutputCP() == 0 && ::AllocConsole();
    const UINT original = ::GetConsoleOutputCP();
    if (original == 0) {
        GTEST_SKIP() << "no console with a code page (Wine gives none to output into a pipe)";
    }
    ASSERT_TRUE(::SetConsoleOutputCP(kUsersCodePage));

    wchar_t self[MAX_PATH];
    ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=ConsoleChild.*";
    ::SetEnvironmentVariableA(kChildVariable, "1");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                          nullptr, nullptr, &startup, &child);
    ::SetEnvironmentVariableA(kChildVariable, nullptr);
    ASSERT_TRUE(started) << "CreateProcessW: error " << ::GetLastError();
    const DWORD waited = ::WaitForSingleObject(child.hProcess, kChildEndsMs);
    DWORD exitCode = 1;
    ::GetExitCodeProcess(child.hProcess, &exitCode);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    const UINT after = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(original);
    if (madeAConsole) {
        ::FreeConsole();
    }

    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the child did not end";
    EXPECT_EQ(exitCode, 0u) << "the child's own test failed: it did not switch to UTF-8";
    EXPECT_EQ(after, kUsersCodePage);
}

}  // namespace
