// Text files on Linux.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/Failure.h"
#include "files/FileSystem.h"

namespace files {

Text ErrorMessage(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return "File not found";
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return "File access denied";
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ:
            return "Invalid filename";
        case EMFILE:
        case ENFILE:
            return "Too many open files";
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "Disk full";
        case kNotRegularFile:
            return "Not a regular file";
        default:
            return "I/O error " + Text::FromBytes(std::to_string(error));
    }
}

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

int Fd(Handle file) {
    return static_cast<int>(file);
}

// The file a path names, following symbolic links, so that replacing it keeps
// the link.
std::string ResolveLinks(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

// The folder that holds a file.
std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

}  // namespace

int NotFoundError() {
    return ENOENT;
}

int BusyError() {
    return EACCES;
}

int CreateNew(const std::string& path, Handle& file) {
    // O_EXCL fails on a symbolic link even when it leads nowhere; O_NOFOLLOW
    // says so twice.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno;
    }
    file = fd;
    return 0;
}

int Open(const std::string& path, TextFile::Mode mode, Handle& file) {
    // Opened without waiting: a FIFO named like the list would wait here for
    // a writer (or a reader) that may never come, and the window would hang
    // at start-up. Only a regular file is taken, as a rewrite takes only one.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
        case TextFile::Mode::Read:
            flags |= O_RDONLY;
            break;
        case TextFile::Mode::Rewrite:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case TextFile::Mode::Append:
            flags |= O_WRONLY | O_APPEND;
            break;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        // A FIFO nobody reads, opened for writing, or a socket.
        return errno == ENXIO ? kNotRegularFile : errno;
    }
    int error = 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        error = kNotRegularFile;
    } else if (const int status = ::fcntl(fd, F_GETFL);
               status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::close(fd);
        return error;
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
        if (errno != EINTR) {
            return errno;
        }
    }
}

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

int Close(Handle file) {
    return ::close(Fd(file)) == 0 ? 0 : errno;
}

int LastByte(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    unsigned char byte = 0;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    int result = -1;
    if (size > 0 && ::pread(fd, &byte, 1, size - 1) == 1) {
        result = byte;
    }
    ::close(fd);
    return result;
}

bool IsFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

int Remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

LockResult Lock(const std::string& path, Handle& lock) {
    // The folder itself carries the lock: every writer replaces the list by
    // a rename inside it, and locking it leaves no file behind. The folder of
    // the file a link leads to, so that two links to one list share the lock.
    const int folder =
        ::open(Folder(ResolveLinks(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return LockResult::Unavailable;
    }
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0) {
        lock = folder;
        return LockResult::Held;
    }
    const int error = errno;
    ::close(folder);
    return error == EWOULDBLOCK ? LockResult::Busy : LockResult::Unavailable;
}

void Unlock(Handle lock) {
    ::close(Fd(lock));
}

void ReplaceContent(const std::string& path, const std::function<void(Handle file)>& write) {
    const std::string target = ResolveLinks(path);

    // Only a regular file is replaced: a FIFO or a device named like the
    // list would otherwise become a plain file, or (opened for the check
    // below) block or act.
    struct stat original {};
    if (::stat(target.c_str(), &original) != 0) {
        ThrowError(errno);
    }
    if (!S_ISREG(original.st_mode)) {
        ThrowError(kNotRegularFile);
    }
    // Fail as writing in place would, and never replace a file the user may
    // not write.
    {
        const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) {
            ThrowError(errno);
        }
        ::close(probe);
    }

    std::string temporary = target + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        ThrowError(errno);
    }
    try {
        // Owner and permissions are set through the descriptor: a name can
        // be swapped for a link in between, a descriptor cannot. The owner
        // first, since changing it clears the set-id bits. Only root may give
        // the file to another user; anyone else keeps at least the group, so
        // that a list shared by a group stays shared.
        int owner = TakeInjectedFailure(Operation::Owner);
        if (owner == 0 && ::fchown(fd, original.st_uid, original.st_gid) != 0) {
            owner = errno;
        }
        if (owner != 0 && ::fchown(fd, static_cast<uid_t>(-1), original.st_gid) != 0) {
            // Not even the group (the user is no member of it); the content
            // matters more.
        }
        if (::fchmod(fd, original.st_mode & 07777) != 0) {
            ThrowError(errno);
        }

        write(fd);

        // The content must be on the disk before the name points at it, or a
        // crash could leave an empty list in place of both.
        if (const int injected = TakeInjectedFailure(Operation::Sync)) {
            ThrowError(injected);
        }
        if (::fsync(fd) != 0) {
            ThrowError(errno);
        }
        const int closing = ::close(fd);
        fd = -1;
        if (closing != 0) {
            ThrowError(errno);
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            ThrowError(errno);
        }
    } catch (...) {
        // Whatever the writer threw, no temporary file stays beside the list.
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temporary.c_str());
        throw;
    }

    // And the new name too. The list is already replaced: a failure here is
    // still reported, since after a crash the old list could come back.
    int error = TakeInjectedFailure(Operation::SyncFolder);
    if (error == 0) {
        const int folder = ::open(Folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) {
            error = errno;
        } else {
            if (::fsync(folder) != 0) {
                error = errno;
            }
            ::close(folder);
        }
    }
    // Some file systems cannot sync a folder at all; nothing is lost there.
    if (error != 0 && error != EINVAL && error != ENOTSUP && error != EACCES) {
        ThrowError(error);
    }
}

}  // namespace files::system
