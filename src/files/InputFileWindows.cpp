/*
 * Reads the start of a named file through Win32 calls. The path becomes UTF-16, a directory is
 * refused, and the opened handle feeds ReadBounded, which decides when to stop. Failures leave as
 * exceptions.
 */
#include <windows.h>

#include <algorithm>
#include <string>

#include "base/Failure.h"
#include "files/InputFile.h"
#include "files/TextFile.h"

namespace files {

namespace {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                             static_cast<int>(utf8.size()), nullptr, 0);
    // Bytes that are no UTF-8 fail here; an empty path is left for CreateFileW to refuse.
    if (length <= 0) {
        ThrowError(ERROR_NO_UNICODE_TRANSLATION);
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                          wide.data(), length);
    return wide;
}

// Closes the handle however ReadInputFile ends, also when a read throws; a copy would close it
// twice.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle() { ::CloseHandle(m_handle); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

}  // namespace

InputFileStart ReadInputFile(const std::string& path, std::size_t limit, int stop) {
    const std::wstring wide = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    // Checked before opening, since CreateFileW answers a directory with access denied. A failed
    // query goes on, so that the open reports the error.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw Failure("it is a directory");
    }
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ThrowError(static_cast<int>(::GetLastError()));
    }
    const FileHandle file(handle);

    InputFileStart start;
    BoundedRead read = ReadBounded(
        [handle](char* into, std::size_t most) -> std::size_t {
            DWORD n = 0;
            // ReadFile counts in a DWORD: an uncapped 4 GiB would become 0 and pass for the end.
            // With limit 100000, a full first read of 65536 bytes leaves 34465 to ask for.
            const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(most, 65536));
            if (!::ReadFile(handle, into, wanted, &n, nullptr)) {
                const DWORD error = ::GetLastError();
                if (error == ERROR_BROKEN_PIPE) {
                    return 0;  // the writer of a pipe is gone: its end
                }
                ThrowError(static_cast<int>(error));
            }
            return n;
        },
        limit, stop);
    start.bytes = std::move(read.bytes);
    start.whole = read.whole;
    return start;
}

}  // namespace files
