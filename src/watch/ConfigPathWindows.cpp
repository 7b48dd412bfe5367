#include <windows.h>

#include <cstdlib>

#include "watch/ConfigPath.h"

std::optional<std::string> DefaultConfigPath() {
    // The wide environment, so that a profile folder with Polish letters
    // arrives whole.
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData == nullptr || appData[0] == L'\0') {
        return std::nullopt;
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, appData, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return std::nullopt;
    }
    std::string folder(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, appData, -1, folder.data(), size, nullptr, nullptr);
    return folder + "\\zorbalin\\watch.conf";
}
