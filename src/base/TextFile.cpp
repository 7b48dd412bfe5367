/*
 * Reads and writes CR LF text files through POSIX descriptors, with one buffer serving both
 * directions. When reading, fill appends a chunk and m_pos marks the first byte not yet handed
 * out; when writing, the buffer holds the bytes flush has still to send. Writers must call close,
 * since that is where the remainder goes out and late failures surface. RewriteFile builds on the
 * class: it fills a temporary file and renames it over the target.
 */
#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "Failure.h"

namespace files {

namespace {

constexpr char kCtrlZ = 26;
constexpr std::size_t kChunk = 4096;

// One slot per Operation, indexed by its value; a new enumerator needs a larger array.
std::array<std::optional<int>, 4> g_injected;

// The injected errno for this operation, consumed; 0 when none.
int TakeInjected(Operation operation) {
    auto& slot = g_injected[static_cast<std::size_t>(operation)];
    if (!slot)
        return 0;
    const int error = *slot;
    slot.reset();
    return error;
}

// The file a path names, following symbolic links, so that replacing it keeps
// the link.
std::string ResolveLinks(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    // realpath fails for a file that does not exist; keeping the path lets the later open report
    // the error.
    return path;
}

}  // namespace

void FailNextOperationForTesting(Operation operation, int error) {
    g_injected[static_cast<std::size_t>(operation)] = error;
}

void ThrowError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            throw Failure("File not found");
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            throw Failure("File access denied");
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ:
            throw Failure("Invalid filename");
        case EMFILE:
        case ENFILE:
            throw Failure("Too many open files");
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            throw Failure("Disk full");
        default:
            throw Failure("I/O error " + std::to_string(error));
    }
}

TextFile::TextFile(const std::string& path, Mode mode) : m_mode(mode) {
    if (const int error = TakeInjected(Operation::Open)) {
        ThrowError(error);
    }
    if (path.empty()) {
        ThrowError(ENOENT);
    }
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read:
            flags |= O_RDONLY;
            break;
        case Mode::Rewrite:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case Mode::Append:
            // Without O_CREAT a missing file fails, and O_APPEND puts each write at the current
            // end.
            flags |= O_WRONLY | O_APPEND;
            break;
    }
    m_fd = ::open(path.c_str(), flags, 0666);
    if (m_fd < 0) {
        ThrowError(errno);
    }
    // POSIX lets a directory be opened for reading, so it is caught here rather than at the first
    // read.
    struct stat info {};
    if (::fstat(m_fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(m_fd);
        // The destructor does not run when the constructor throws, so the descriptor has to be
        // closed by hand first.
        m_fd = -1;
        ThrowError(EISDIR);
    }
}

// Drops buffered output without writing it; it only closes the descriptor when close() has not, as
// after an exception.
TextFile::~TextFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// Adds up to one chunk behind the unread bytes; after the end or a Ctrl-Z it never reads the
// descriptor again.
bool TextFile::fill() {
    if (m_endSeen)
        return false;
    if (const int error = TakeInjected(Operation::Read)) {
        ThrowError(error);
    }
    m_buffer.erase(0, m_pos);
    m_pos = 0;
    const std::size_t old = m_buffer.size();
    m_buffer.resize(old + kChunk);
    ssize_t got = 0;
    do {
        got = ::read(m_fd, m_buffer.data() + old, kChunk);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        const int error = errno;
        m_buffer.resize(old);
        ThrowError(error);
    }
    m_buffer.resize(old + static_cast<std::size_t>(got));
    if (got == 0) {
        m_endSeen = true;
        return false;
    }
    // Ctrl-Z ends the readable text: nothing after it is ever read.
    if (const auto stop = m_buffer.find(kCtrlZ, old); stop != std::string::npos) {
        m_buffer.resize(stop);
        m_endSeen = true;
    }
    return true;
}

bool TextFile::atEnd() {
    // Tested again after each success, because a chunk that opens with Ctrl-Z adds nothing
    // readable.
    while (m_pos >= m_buffer.size()) {
        if (!fill())
            return true;
    }
    return false;
}

Text TextFile::readLine() {
    Text line;
    while (true) {
        if (m_pos >= m_buffer.size() && !fill()) {
            return line;
        }
        while (m_pos < m_buffer.size()) {
            const char c = m_buffer[m_pos++];
            if (c == '\n')
                return line;
            if (c == '\r') {
                // CR LF ends the line; a lone CR is dropped. Look ahead, reading
                // more when the CR is the last byte of the buffer.
                if (m_pos >= m_buffer.size())
                    fill();
                // Still being at the buffer's end here means the CR was the last readable byte.
                if (m_pos < m_buffer.size() && m_buffer[m_pos] == '\n') {
                    ++m_pos;
                    return line;
                }
                continue;
            }
            line += c;
        }
    }
}

void TextFile::write(const Text& text) {
    m_buffer += text;
    // Small writes collect until 4096 bytes are pending, so an error may surface only in a later
    // write or in close.
    if (m_buffer.size() >= kChunk)
        flush();
}

void TextFile::writeLine(const Text& line) {
    write(line);
    write("\r\n");
}

void TextFile::flush() {
    std::size_t done = 0;
    while (done < m_buffer.size()) {
        if (const int error = TakeInjected(Operation::Write)) {
            // Bytes already written leave the buffer, so a later flush does not send them twice.
            m_buffer.erase(0, done);
            ThrowError(error);
        }
        const ssize_t wrote = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            m_buffer.erase(0, done);
            ThrowError(error);
        }
        // The system may take fewer bytes than offered: after 3000 of 5000, the next pass sends
        // the remaining 2000.
        done += static_cast<std::size_t>(wrote);
    }
    m_buffer.clear();
}

void TextFile::close() {
    if (m_fd < 0)
        return;
    if (m_mode != Mode::Read) {
        flush();
    }
    const int fd = m_fd;
    // Cleared before a close error is thrown, so that neither the destructor nor a second close()
    // closes the same number again.
    m_fd = -1;
    int error = TakeInjected(Operation::Close);
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ThrowError(error);
    }
}

// A file that cannot be opened or read also gives -1, so the caller cannot tell it from an empty
// one.
int TextFile::LastByte(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    unsigned char byte = 0;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    int result = -1;
    if (size > 0 && ::pread(fd, &byte, 1, size - 1) == 1) {
        result = byte;
    }
    ::close(fd);
    return result;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool Remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::vector<Text> ReadAllLines(const std::string& path) {
    std::vector<Text> lines;
    TextFile file(path, TextFile::Mode::Read);
    // atEnd must be asked first: readLine returns the empty text both for a blank line and at the
    // end.
    while (!file.atEnd()) {
        lines.push_back(file.readLine());
    }
    file.close();
    return lines;
}

void RewriteFile(const std::string& path, const std::vector<Text>& lines) {
    const std::string target = ResolveLinks(path);

    // Fail as writing in place would, and never replace a file the user may
    // not write.
    struct stat original {};
    {
        // Opening for writing without O_TRUNC tests the permission and leaves the content alone.
        const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0)
            ThrowError(errno);
        ::fstat(probe, &original);
        ::close(probe);
    }

    // The name extends the target's, so both lie in one directory and rename can replace the file
    // in one step.
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        ThrowError(errno);
    ::close(fd);
    try {
        TextFile file(temporary, TextFile::Mode::Rewrite);
        for (const Text& line : lines) {
            file.writeLine(line);
        }
        // Must come before the rename: it flushes the last lines, so a full disk fails here with
        // the target untouched.
        file.close();

        const int sync = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (sync >= 0) {
            ::fsync(sync);
            ::close(sync);
        }
        ::chmod(temporary.c_str(), original.st_mode & 07777);
        if (::chown(temporary.c_str(), original.st_uid, original.st_gid) != 0) {
            // Only the owner can be kept; the content matters more.
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            ThrowError(errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        // Whichever step failed, the target still holds its old content.
        throw;
    }
}

}  // namespace files
