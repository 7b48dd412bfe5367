/*
 * Rebuilds the program's arguments from the process's wide command line and returns them as UTF-8,
 * falling back on argv when the split fails.
 */
#include "query/ProgramArguments.h"

#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

namespace {

std::string Utf8(const wchar_t* wide) {
    // The length of -1 makes the count include the terminating NUL: "ab" gives 3 and an empty
    // argument gives 1, while 0 means the conversion failed.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, bytes.data(), length, nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(length - 1));
    return bytes;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        // No wide command line to be had: what the ANSI one kept.
        return {argv, argv + argc};
    }
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        arguments.push_back(Utf8(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}
