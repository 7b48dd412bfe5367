/*
 * Asks Windows for the account name as UTF-16 and converts it through UTF-8 to cp1250; a failed
 * lookup or an empty name gives the empty text.
 */
#include <windows.h>

#include <string>

#include "register/SystemUser.h"

namespace reg {

Text SystemUserName() {
    // UNLEN (256) and its terminator.
    wchar_t name[257];
    DWORD size = 257;
    // On success size counts the terminator too, so 1 means an empty name.
    if (!GetUserNameW(name, &size) || size <= 1) {
        return {};
    }
    const int wide = static_cast<int>(size - 1);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, wide, utf8.data(), bytes, nullptr, nullptr);
    return cp1250::FromUtf8(utf8);
}

}  // namespace reg
