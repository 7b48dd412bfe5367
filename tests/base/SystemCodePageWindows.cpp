/*
 * Decodes single bytes with MultiByteToWideChar, which needs no handle, so m_converter stays null.
 */
#include <windows.h>

#include "base/SystemCodePage.h"

struct SystemCp1250::Converter {};

SystemCp1250::SystemCp1250() = default;
SystemCp1250::~SystemCp1250() = default;

bool SystemCp1250::usable() const {
    return ::IsValidCodePage(1250) != 0;
}

std::optional<char32_t> SystemCp1250::toUnicode(unsigned char value) {
    const char in[1] = {static_cast<char>(value)};
    wchar_t out[2] = {};
    if (::MultiByteToWideChar(1250, MB_ERR_INVALID_CHARS, in, 1, out, 2) != 1) {
        return std::nullopt;
    }
    // One UTF-16 unit holds any character of this code page.
    return static_cast<char32_t>(out[0]);
}
