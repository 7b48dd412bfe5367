// Text files on Windows. Paths go to the system in their wide form, so a
// folder whose name has Polish letters works whatever the system's code page.
#include <windows.h>

#include <random>

#include "base/Failure.h"
#include "base/Sleep.h"
#include "files/FileReplacement.h"
#include "files/FileSystem.h"

namespace files {

namespace {
// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr int kDiskQuotaExceeded = 1295;
}  // namespace

Text ErrorMessage(int error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return "File not found";
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
            return "File access denied";
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
        case ERROR_NO_UNICODE_TRANSLATION:
            return "Invalid filename";
        case ERROR_TOO_MANY_OPEN_FILES:
            return "Too many open files";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case kDiskQuotaExceeded:
            return "Disk full";
        case kNotRegularFile:
            return "Not a regular file";
        default:
            return "I/O error " + Text::FromBytes(std::to_string(error));
    }
}

const SystemErrors& SystemErrorsForTesting() {
    static const SystemErrors errors{.notFound = ERROR_FILE_NOT_FOUND,
                                     .accessDenied = ERROR_ACCESS_DENIED,
                                     .invalidFilename = ERROR_INVALID_NAME,
                                     .tooManyOpenFiles = ERROR_TOO_MANY_OPEN_FILES,
                                     .diskFull = ERROR_DISK_FULL,
                                     .other = ERROR_CRC};
    return errors;
}

}  // namespace files

namespace files::system {

namespace {

HANDLE Native(Handle file) {
    return reinterpret_cast<HANDLE>(file);
}

int LastError() {
    return static_cast<int>(::GetLastError());
}

// The wide form of a UTF-8 path; empty when the bytes are no UTF-8.
std::wstring Wide(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                             static_cast<int>(path.size()), nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                          wide.data(), length);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                          length, nullptr, nullptr);
    return bytes;
}

// Others may read, write, rename or delete a file while we hold it open, as
// on Linux: the rewrite replaces the list while nothing of ours keeps it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenWide(const std::wstring& path, DWORD access, DWORD disposition) {
    return ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The path of the file itself, following symbolic links, so that replacing
// it keeps the link; the handle is open on it.
std::wstring FinalPath(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

}  // namespace

int NotFoundError() {
    return ERROR_FILE_NOT_FOUND;
}

int BusyError() {
    return ERROR_SHARING_VIOLATION;
}

int CreateNew(const std::string& path, Handle& file) {
    const std::wstring wide = Wide(path);
    if (wide.empty()) {
        return ERROR_NO_UNICODE_TRANSLATION;
    }
    // CREATE_NEW fails on whatever the name holds, a link included. The
    // folder's inherited permissions are the file's: a user's own folder
    // lets only its owner in.
    const HANDLE created = OpenWide(wide, GENERIC_WRITE, CREATE_NEW);
    if (created == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    file = reinterpret_cast<Handle>(created);
    return 0;
}

int Open(const std::string& path, TextFile::Mode mode, Handle& file) {
    const std::wstring wide = Wide(path);
    if (wide.empty()) {
        return ERROR_NO_UNICODE_TRANSLATION;
    }
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
        case TextFile::Mode::Read:
            break;
        case TextFile::Mode::Rewrite:
            access = GENERIC_WRITE;
            disposition = CREATE_ALWAYS;
            break;
        case TextFile::Mode::Append:
            // Without the right to write elsewhere, every write goes to the end.
            access = FILE_APPEND_DATA | SYNCHRONIZE;
            break;
    }
    // A folder cannot be opened this way: the system answers access denied.
    const HANDLE opened = OpenWide(wide, access, disposition);
    if (opened == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    // Only a file on a disk, as a rewrite takes only one: a device or a pipe
    // could wait or act.
    if (::GetFileType(opened) != FILE_TYPE_DISK) {
        ::CloseHandle(opened);
        return kNotRegularFile;
    }
    file = reinterpret_cast<Handle>(opened);
    return 0;
}

int Read(Handle file, char* buffer, std::size_t size, std::size_t& got) {
    DWORD n = 0;
    if (!::ReadFile(Native(file), buffer, static_cast<DWORD>(size), &n, nullptr)) {
        return LastError();
    }
    got = n;
    return 0;
}

int Write(Handle file, const char* data, std::size_t size, std::size_t& wrote) {
    DWORD n = 0;
    if (!::WriteFile(Native(file), data, static_cast<DWORD>(size), &n, nullptr)) {
        return LastError();
    }
    wrote = n;
    return 0;
}

int Close(Handle file) {
    return ::CloseHandle(Native(file)) ? 0 : LastError();
}

int LastByte(const std::string& path) {
    const HANDLE file = OpenWide(Wide(path), GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
        return -1;
    }
    int result = -1;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        LARGE_INTEGER last{};
        last.QuadPart = size.QuadPart - 1;
        unsigned char byte = 0;
        DWORD got = 0;
        if (::SetFilePointerEx(file, last, nullptr, FILE_BEGIN) &&
            ::ReadFile(file, &byte, 1, &got, nullptr) && got == 1) {
            result = byte;
        }
    }
    ::CloseHandle(file);
    return result;
}

bool IsFile(const std::string& path) {
    const std::wstring wide = Wide(path);
    if (wide.empty()) {
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int Remove(const std::string& path) {
    const std::wstring wide = Wide(path);
    if (wide.empty()) {
        return ERROR_NO_UNICODE_TRANSLATION;
    }
    return ::DeleteFileW(wide.c_str()) ? 0 : LastError();
}

int Rename(const std::string& from, const std::string& to) {
    const std::wstring source = Wide(from);
    const std::wstring target = Wide(to);
    if (source.empty() || target.empty()) {
        return ERROR_NO_UNICODE_TRANSLATION;
    }
    return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0
                                                                                    : LastError();
}

LockResult Lock(const std::string& path, Handle& lock) {
    // A folder cannot be locked here, so a file beside the list is: opened
    // by one writer at a time, and deleted by the system when it is closed,
    // even when the program dies holding it.
    const std::wstring wide = Wide(path + ".lock");
    if (wide.empty()) {
        return LockResult::Unavailable;
    }
    const HANDLE file =
        ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        lock = reinterpret_cast<Handle>(file);
        return LockResult::Held;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION) {
        return LockResult::Busy;
    }
    // A lock file whose deletion is still pending answers access denied; a
    // folder we may not write answers the same, but has no lock file.
    if (error == ERROR_ACCESS_DENIED &&
        ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return LockResult::Busy;
    }
    return LockResult::Unavailable;
}

void Unlock(Handle lock) {
    ::CloseHandle(Native(lock));
}

namespace {

// The real calls behind the decisions of FileReplacement.h.
class SystemReplaceCalls : public replacement::Calls {
public:
    int replace(const std::string& target, const std::string& replacement,
                const std::string& backup) override {
        return ::ReplaceFileW(Wide(target).c_str(), Wide(replacement).c_str(), Wide(backup).c_str(),
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                   ? 0
                   : LastError();
    }
    int move(const std::string& from, const std::string& to) override {
        return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? 0
                   : LastError();
    }
    bool exists(const std::string& path) override {
        return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    void remove(const std::string& path) override { ::DeleteFileW(Wide(path).c_str()); }
    void pause(unsigned milliseconds) override { BlockingSleep(milliseconds); }
};

static_assert(replacement::kSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(replacement::kLockViolation == ERROR_LOCK_VIOLATION);
static_assert(replacement::kUnableToRemoveReplaced == ERROR_UNABLE_TO_REMOVE_REPLACED);
static_assert(replacement::kUnableToMoveReplacement == ERROR_UNABLE_TO_MOVE_REPLACEMENT);
static_assert(replacement::kUnableToMoveReplacement2 == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);

}  // namespace

void ReplaceContent(const std::string& path, const std::function<void(Handle file)>& write) {
    const std::wstring wide = Wide(path);
    if (wide.empty()) {
        ThrowError(ERROR_NO_UNICODE_TRANSLATION);
    }

    // Fail as writing in place would (a read-only file, a file another
    // program locked), refuse what is no file on a disk (a device name), and
    // learn where a link leads.
    std::wstring target;
    {
        const HANDLE probe = OpenWide(wide, GENERIC_WRITE, OPEN_EXISTING);
        if (probe == INVALID_HANDLE_VALUE) {
            ThrowError(LastError());
        }
        const bool regular = ::GetFileType(probe) == FILE_TYPE_DISK;
        target = FinalPath(probe);
        ::CloseHandle(probe);
        if (!regular) {
            ThrowError(kNotRegularFile);
        }
        if (target.empty()) {
            target = wide;
        }
    }

    // The new content goes to a file of our own beside the target; the
    // original goes to a backup name of the same kind while it is replaced.
    std::wstring temporary;
    std::wstring backup;
    HANDLE created = INVALID_HANDLE_VALUE;
    std::random_device seed;
    for (int attempt = 0;; ++attempt) {
        const std::wstring stem = target + L"." + std::to_wstring(seed() % 1000000u);
        temporary = stem + L".tmp";
        backup = stem + L".bak";
        created = OpenWide(temporary, GENERIC_WRITE, CREATE_NEW);
        if (created != INVALID_HANDLE_VALUE) {
            break;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS || attempt == 100) {
            ThrowError(LastError());
        }
    }
    try {
        write(reinterpret_cast<Handle>(created));
        if (const int injected = TakeInjectedFailure(Operation::Sync)) {
            ThrowError(injected);
        }
        if (!::FlushFileBuffers(created)) {
            ThrowError(LastError());
        }
        const HANDLE closing = created;
        created = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(closing)) {
            ThrowError(LastError());
        }
    } catch (...) {
        // Whatever the writer threw, no temporary file stays beside the list.
        if (created != INVALID_HANDLE_VALUE) {
            ::CloseHandle(created);
        }
        ::DeleteFileW(temporary.c_str());
        throw;
    }

    SystemReplaceCalls calls;
    const replacement::Outcome outcome = replacement::PutInPlace(
        calls, {.target = Utf8(target), .replacement = Utf8(temporary), .backup = Utf8(backup)});
    if (outcome.error == 0) {
        return;
    }
    if (outcome.kept.empty()) {
        ThrowError(outcome.error);
    }
    // The list lost its name: say where its content is, or the next start
    // would write the default list over nothing and the user would not know.
    Text message = ErrorMessage(outcome.error) + " (the list is kept in";
    for (std::size_t i = 0; i < outcome.kept.size(); ++i) {
        // Without the prefix that long paths carry, as the user knows them.
        std::string name = outcome.kept[i];
        if (name.rfind("\\\\?\\", 0) == 0) {
            name.erase(0, 4);
        }
        message += (i == 0 ? " " : " and ") + cp1250::FromUtf8(name);
    }
    throw Failure(message + ")");
}

}  // namespace files::system
