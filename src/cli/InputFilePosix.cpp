#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Failure.h"
#include "InputFile.h"
#include "TextFile.h"

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { ::close(m_fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

InputFileStart ReadInputFile(const std::string& path, std::size_t limit, int stop) {
    // Opening a FIFO for reading waits for a writer unless it is opened
    // without blocking; the reads themselves block again, so that a pipe
    // whose writer is still at work (process substitution) is read whole,
    // while a FIFO without any writer reads as its end at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        files::ThrowError(errno);
    }
    const Descriptor file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        files::ThrowError(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        throw Failure("it is a directory");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        files::ThrowError(errno);
    }

    InputFileStart start;
    start.readableByOthers = S_ISREG(status.st_mode) && (status.st_mode & (S_IRGRP | S_IROTH));
    // One byte beyond the limit tells a file that ends there from a longer one.
    std::string buffer(limit + 1, '\0');
    std::size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            files::ThrowError(errno);
        }
        if (n == 0) {
            start.whole = true;
            break;
        }
        const std::size_t before = got;
        got += static_cast<std::size_t>(n);
        if (stop >= 0) {
            const void* found = std::memchr(buffer.data() + before, stop, got - before);
            if (found != nullptr) {
                got = static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data()) + 1;
                start.whole = got <= limit;
                break;
            }
        }
    }
    if (got > limit) {
        got = limit;
        start.whole = false;
    }
    buffer.resize(got);
    start.bytes = std::move(buffer);
    return start;
}
