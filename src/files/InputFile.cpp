/*
 * Collects what a caller's read function delivers into one buffer until the input ends, the stop
 * byte turns up or the limit is passed.
 */
#include "files/InputFile.h"

#include <cstring>

namespace files {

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
                // Keeps the stop byte and drops what came after it. With limit 4, a stop byte at
                // index 4 makes got 5, so the result isn't whole and is cut to 4 bytes below.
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

}  // namespace files
