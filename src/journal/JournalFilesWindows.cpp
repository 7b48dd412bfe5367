// The poll journal's folders and files on Windows. Paths go to the system in
// their wide form; the profile's folders are the user's alone already, and
// ours inherit that.
#include <windows.h>

#include "journal/JournalFiles.h"

namespace journal::system {

int MakeFolder(const std::filesystem::path& folder) {
    if (::CreateDirectoryW(folder.c_str(), nullptr)) {
        return 0;
    }
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return 0;
    }
    return static_cast<int>(error == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : error);
}

int Append(const std::filesystem::path& file, std::string_view bytes) {
    // Reparse points (symbolic links) are opened themselves, not followed, and
    // then refused.
    const HANDLE handle =
        ::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return static_cast<int>(::GetLastError());
    }
    DWORD error = 0;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information)) {
        error = ::GetLastError();
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = ERROR_ACCESS_DENIED;
    }
    while (error == 0 && !bytes.empty()) {
        const DWORD most =
            bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD wrote = 0;
        if (!::WriteFile(handle, bytes.data(), most, &wrote, nullptr)) {
            error = ::GetLastError();
            break;
        }
        bytes.remove_prefix(wrote);
    }
    if (!::CloseHandle(handle) && error == 0) {
        error = ::GetLastError();
    }
    return static_cast<int>(error);
}

}  // namespace journal::system
