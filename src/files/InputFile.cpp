#include "files/InputFile.h"

#include <cstring>

BoundedRead ReadBounded(const std::function<std::size_t(char* into, std::size_t most)>& readSome,
                        std::size_t limit, int stop) {
    BoundedRead read;
    // One byte beyond the limit tells a file that ends there from a longer one.
    std::string buffer(limit + 1, '\0');
    std::size_t got = 0;
    while (got < buffer.size()) {
        const std::size_t n = readSome(buffer.data() + got, buffer.size() - got);
        if (n == 0) {
            read.whole = true;
            break;
        }
        const std::size_t before = got;
        got += n;
        if (stop >= 0) {
            const void* found = std::memchr(buffer.data() + before, stop, got - before);
            if (found != nullptr) {
                got = static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data()) + 1;
                read.whole = got <= limit;
                break;
            }
        }
    }
    if (got > limit) {
        got = limit;
        read.whole = false;
    }
    buffer.resize(got);
    read.bytes = std::move(buffer);
    return read;
}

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
