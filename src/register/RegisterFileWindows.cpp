// The register's file on Windows. Paths go to the system in their wide form,
// so a user name with Polish letters in the profile's path works whatever
// the system's code page.
#include <shlobj.h>
#include <windows.h>

#include <cwchar>

#include "register/PlayerRegister.h"
#include "register/RegisterFile.h"

namespace reg {

namespace {

file::Outcome Failed(DWORD error) {
    const int code = static_cast<int>(error);
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_SHARING_VIOLATION:
            return {file::Problem::AccessDenied, code};
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return {file::Problem::DiskFull, code};
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return {file::Problem::NotFound, code};
        default:
            return {file::Problem::Other, code};
    }
}

}  // namespace

std::filesystem::path DefaultRegisterFile() {
    std::filesystem::path local;
    if (const wchar_t* variable = ::_wgetenv(L"LOCALAPPDATA");
        variable != nullptr && *variable != L'\0') {
        local = variable;
    } else {
        PWSTR known = nullptr;
        if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK) {
            local = known;
        }
        ::CoTaskMemFree(known);
    }
    return local / L"zorbalin" / L"register.sqlite";
}

namespace file {

Outcome Prepare(const std::filesystem::path& file) {
    if (::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return {};
    }
    // The profile's folders are the user's alone already; ours inherit that.
    std::filesystem::path folder;
    for (const auto& part : file.parent_path()) {
        folder /= part;
        if (::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
            !::CreateDirectoryW(folder.c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS) {
            return Failed(::GetLastError());
        }
    }
    const HANDLE created = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        // Another program made it in between: as good as made here.
        return failure == ERROR_FILE_EXISTS ? Outcome{} : Failed(failure);
    }
    ::CloseHandle(created);
    return {};
}

}  // namespace file

}  // namespace reg
