/*
 * Answers process id and host name through the Win32 API; the name goes from UTF-16 through UTF-8
 * to cp1250.
 */
#include <windows.h>

#include <string>

#include "register/ThisProcess.h"

namespace reg {

std::int64_t ThisProcessId() {
    return static_cast<std::int64_t>(GetCurrentProcessId());
}

Text ThisHostName() {
    // MAX_COMPUTERNAME_LENGTH (15) and its terminator, with room for a
    // longer DNS-style name.
    wchar_t name[256];
    DWORD size = 256;
    if (!GetComputerNameW(name, &size) || size == 0) {
        return {};
    }
    const int wide = static_cast<int>(size);
    // This first call measures: with the length given, no terminator is counted, so the string
    // gets exactly that size.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, wide, utf8.data(), bytes, nullptr, nullptr);
    return cp1250::FromUtf8(utf8);
}

}  // namespace reg
