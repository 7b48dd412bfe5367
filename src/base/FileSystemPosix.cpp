// Text files on Linux.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "Failure.h"
#include "FileSystem.h"

namespace files {

// Every branch throws, so this never returns. Call it only with a real error: 0 would also throw,
// as "I/O error 0".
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

// One sample number for each message of ThrowError; EIO has no case there and so stands for the
// default. Keep the two in step.
const SystemErrors& SystemErrorsForTesting() {
    static const SystemErrors errors{.notFound = ENOENT,
                                     .accessDenied = EACCES,
                                     .invalidFilename = ENAMETOOLONG,
                                     .tooManyOpenFiles = EMFILE,
                                     .diskFull = ENOSPC,
                                     .other = EIO};
    return errors;
}

}  // namespace files

namespace files::system {

namespace {

// The cast loses nothing, because Open stores an int descriptor in the handle.
int Fd(Handle file) {
    return static_cast<int>(file);
}

// The file a path names, following symbolic links, so that replacing it keeps
// the link.
std::string ResolveLinks(const std::string& path) {
    char resolved[PATH_MAX];
    // This fails for a path that does not exist. The path is then returned as given, and the
    // caller's own open reports the error.
    if (::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

}  // namespace

int NotFoundError() {
    return ENOENT;
}

int Open(const std::string& path, TextFile::Mode mode, Handle& file) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case TextFile::Mode::Read:
            flags |= O_RDONLY;
            break;
        case TextFile::Mode::Rewrite:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        // Without O_CREAT, appending to a file that does not exist fails with ENOENT, whereas
        // Rewrite creates it.
        case TextFile::Mode::Append:
            flags |= O_WRONLY | O_APPEND;
            break;
    }
    // The mode counts only when Rewrite creates the file, and the process's umask is taken off it.
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        return errno;
    }
    struct stat info {};
    // Linux lets a folder be opened for reading, so that case has to be caught here; opening one
    // for writing already fails with EISDIR.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    file = fd;
    return 0;
}

int Read(Handle file, char* buffer, std::size_t size, std::size_t& got) {
    for (;;) {
        const ssize_t n = ::read(Fd(file), buffer, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        // A signal that interrupts the call before any data has moved is not a failure, so the
        // read is tried again.
        if (errno != EINTR) {
            return errno;
        }
    }
}

// May write fewer bytes than asked, so the caller must go on from data + wrote until all are
// written.
int Write(Handle file, const char* data, std::size_t size, std::size_t& wrote) {
    for (;;) {
        const ssize_t n = ::write(Fd(file), data, size);
        if (n >= 0) {
            wrote = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

// Not repeated after EINTR as reading and writing are: Linux has released the descriptor by then,
// and a second close could hit another file that got the same number.
int Close(Handle file) {
    return ::close(Fd(file)) == 0 ? 0 : errno;
}

int LastByte(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Unsigned, so that a last byte of 0xFF comes back as 255 and not as the -1 that means no
    // byte.
    unsigned char byte = 0;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    int result = -1;
    // The size check keeps the offset from going negative: an empty file gives 0, and a file that
    // cannot seek, such as a pipe, gives -1.
    if (size > 0 && ::pread(fd, &byte, 1, size - 1) == 1) {
        result = byte;
    }
    ::close(fd);
    return result;
}

bool IsFile(const std::string& path) {
    struct stat info {};
    // Follows symbolic links, so a link to a folder or to nothing gives false. Anything else that
    // is not a folder counts as a file.
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool Remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool Rename(const std::string& from, const std::string& to) {
    // An existing file at the new name is replaced without a question.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void ReplaceContent(const std::string& path,
                    const std::function<void(const std::string& temporary)>& write) {
    const std::string target = ResolveLinks(path);

    // Fail as writing in place would, and never replace a file the user may
    // not write.
    struct stat original {};
    {
        // Opened without O_TRUNC, so the content stays. The probe is needed because rename asks
        // only for rights to the folder and would replace a read-only file.
        const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0)
            ThrowError(errno);
        ::fstat(probe, &original);
        ::close(probe);
    }

    // Kept in the same folder because rename cannot cross file systems. For config.cfg the pattern
    // is config.cfg.XXXXXX, and mkstemp overwrites the X's in the string with the name it chose.
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        ThrowError(errno);
    ::close(fd);
    try {
        write(temporary);

        // The new content is flushed to disk before the rename, so a crash does not leave the
        // final name on a file whose data was never written.
        const int sync = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (sync >= 0) {
            ::fsync(sync);
            ::close(sync);
        }
        ::chmod(temporary.c_str(), original.st_mode & 07777);
        if (::chown(temporary.c_str(), original.st_uid, original.st_gid) != 0) {
            // Only the owner can be kept; the content matters more.
        }
        // The switch happens in one step: a reader opening the path gets either the old content or
        // the new, never a part.
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            ThrowError(errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        // Reached also when the callback or the rename fails; the temporary file is gone by now
        // and the original was not touched.
        throw;
    }
}

}  // namespace files::system
