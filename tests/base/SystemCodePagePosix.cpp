/*
 * Decodes one Windows-1250 byte at a time through iconv, reusing a conversion handle that the
 * object opens once and closes at its end.
 */
#include <iconv.h>

#include "base/SystemCodePage.h"

struct SystemCp1250::Converter {
    // Naming the byte order keeps iconv from writing a byte order mark ahead of the character.
    iconv_t handle = iconv_open("UTF-32LE", "CP1250");
    ~Converter() {
        if (handle != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(handle);
        }
    }
};

SystemCp1250::SystemCp1250() : m_converter(std::make_unique<Converter>()) {}
SystemCp1250::~SystemCp1250() = default;

bool SystemCp1250::usable() const {
    return m_converter->handle != reinterpret_cast<iconv_t>(-1);
}

std::optional<char32_t> SystemCp1250::toUnicode(unsigned char value) {
    // Resets the conversion state, so an earlier failed byte cannot affect this one.
    iconv(m_converter->handle, nullptr, nullptr, nullptr, nullptr);
    char in[1] = {static_cast<char>(value)};
    unsigned char out[4] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    if (iconv(m_converter->handle, &inPtr, &inLeft, &outPtr, &outLeft) ==
            static_cast<std::size_t>(-1) ||
        outLeft != 0) {
        return std::nullopt;
    }
    // Low byte first: 0xB9 gives 05 01 00 00, hence 0x105.
    return char32_t{out[0]} | char32_t{out[1]} << 8 | char32_t{out[2]} << 16 |
           char32_t{out[3]} << 24;
}
