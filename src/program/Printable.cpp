/*
 * Tests each byte's Unicode code point, not the byte, so 0x80, the euro sign, stays.
 */
#include "program/Printable.h"

// The unsigned cast keeps bytes from 0x80 up from turning negative where char is signed.
Text Printable(const Text& text) {
    Text shown(text);
    for (char& c : shown) {
        const char32_t codePoint = cp1250::ToUnicode(static_cast<unsigned char>(c));
        if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F)) {
            c = ' ';
        }
    }
    return shown;
}
