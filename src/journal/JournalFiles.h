#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/Text.h"

// Where the poll journal keeps its files: a folder beside the register's
// file (`register.sqlite` -> `register.journal/`), in it one folder per
// server (`<host>_<port>`), in that one file per UTC day (`2027-01-04.zst`),
// so that keeping N days is removing whole files.
namespace journal {

// A server as it is polled: its host as the list gives it, and its port.
struct Server {
    Text host;
    std::uint16_t port = 0;

    auto operator<=>(const Server&) const = default;
};

std::filesystem::path JournalFolderFor(const std::filesystem::path& registerFile);

// The server's folder name, from the host as the list gives it, which may be
// anything: letters a-z, digits, "-" and a "." that follows a letter or digit
// stay as they are; every other byte (capitals too, which a Windows folder
// would not tell apart) is written %XX. So no name is "." or "..", holds a
// separator or a control byte, or stands for two hosts. A host too long for
// a file name keeps its start and gets a hash of the whole.
std::string ServerFolderName(const Server& server);

// "2027-01-04.zst", and back: none for any other name.
std::string DayFileName(std::chrono::sys_days day);
std::optional<std::chrono::sys_days> DayOfFileName(std::string_view name);
// The day of a file found in a server's folder; none for a file of another
// name, and for one whose name the system cannot even give as UTF-8.
std::optional<std::chrono::sys_days> DayOfFile(const std::filesystem::path& file);

std::chrono::sys_days DayOf(std::chrono::system_clock::time_point at);

}  // namespace journal

// What differs between the systems: JournalFilesPosix.cpp and
// JournalFilesWindows.cpp. Each returns 0 or the system's error number, which
// files::ErrorMessage names.
namespace journal::system {

// Makes the folder, its owner's only where the system has such modes; one
// that exists already is fine.
int MakeFolder(const std::filesystem::path& folder);

// Appends the bytes to the file, made its owner's only if it is new. A
// symbolic link in its place is refused, never followed.
int Append(const std::filesystem::path& file, std::string_view bytes);

}  // namespace journal::system
