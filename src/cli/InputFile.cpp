/*
 * Splits the bytes before the first 0x1A, or all of them without one, into lines ended by LF or CR
 * LF.
 */
#include "InputFile.h"

std::vector<Text> TextLines(const std::string& bytes) {
    const std::string text = bytes.substr(0, bytes.find('\x1A'));
    std::vector<Text> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Text line;
        while (pos < text.size()) {
            const char c = text[pos++];
            if (c == '\n') {
                break;
            }
            // A lone CR is dropped without ending the line: "a\rb" gives "ab".
            if (c == '\r') {
                if (pos < text.size() && text[pos] == '\n') {
                    ++pos;
                    break;
                }
                continue;
            }
            line += c;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}
