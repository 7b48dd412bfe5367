// The register's file on Linux.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "register/PlayerRegister.h"
#include "register/RegisterFile.h"

namespace reg {

namespace {

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    // A program started without HOME (from a service, say): the password
    // database knows the user's home.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return ".";
}

file::Outcome Failed(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return {file::Problem::AccessDenied, error};
        case ENOSPC:
        case EDQUOT:
            return {file::Problem::DiskFull, error};
        case ENOENT:
        case ENOTDIR:
            return {file::Problem::NotFound, error};
        default:
            return {file::Problem::Other, error};
    }
}

}  // namespace

std::filesystem::path DefaultRegisterFile() {
    // The XDG base directories: a relative XDG_DATA_HOME is to be ignored.
    std::filesystem::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        data = xdg;
    } else {
        data = HomeFolder() / ".local" / "share";
    }
    return data / "zorbalin" / "register.sqlite";
}

namespace file {

Outcome Prepare(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0) {
        // A file made by another program, or copied in, may be readable by
        // others; SQLite would give its journals the same mode. Made the
        // user's only, and so are journals left from such a mode. A file
        // of another user's stays as it is: SQLite says what it can't do.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const std::string path = file.string() + suffix;
            struct stat journal {};
            if (::stat(path.c_str(), &journal) == 0 && (journal.st_mode & 077) != 0) {
                (void)::chmod(path.c_str(), journal.st_mode & 0700);
            }
        }
        return {};
    }
    // The folders one by one, each only the user's, as the XDG base
    // directories want theirs.
    std::filesystem::path folder;
    for (const auto& part : file.parent_path()) {
        folder /= part;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return Failed(errno);
        }
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        // Another program made it in between: as good as made here.
        return errno == EEXIST ? Outcome{} : Failed(errno);
    }
    ::close(fd);
    return {};
}

}  // namespace file

}  // namespace reg
