#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/Failure.h"
#include "files/InputFile.h"
#include "files/TextFile.h"

namespace files {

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
        ThrowError(errno);
    }
    const Descriptor file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ThrowError(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        throw Failure("it is a directory");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ThrowError(errno);
    }

    InputFileStart start;
    start.readableByOthers = S_ISREG(status.st_mode) && (status.st_mode & (S_IRGRP | S_IROTH));
    start.writableByOthers = S_ISREG(status.st_mode) && (status.st_mode & (S_IWGRP | S_IWOTH));
    BoundedRead read = ReadBounded(
        [fd](char* into, std::size_t most) {
            for (;;) {
                const ssize_t n = ::read(fd, into, most);
                if (n >= 0) {
                    return static_cast<std::size_t>(n);
                }
                if (errno != EINTR) {
                    ThrowError(errno);
                }
            }
        },
        limit, stop);
    start.bytes = std::move(read.bytes);
    start.whole = read.whole;
    return start;
}

}  // namespace files
