#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "TextFile.h"

// The file operations text files need from the system, one file per system
// behind it (FileSystemPosix.cpp, FileSystemWindows.cpp). Paths are UTF-8.
// Functions that can fail return 0 or the system's error number (errno, or
// GetLastError on Windows), which files::ThrowError turns into the
// user's message.
namespace files::system {

using Handle = std::intptr_t;
inline constexpr Handle kNoFile = -1;

// The system's number for a file that does not exist.
int NotFoundError();

// Opens a file; a folder is refused as access denied.
int Open(const std::string& path, TextFile::Mode mode, Handle& file);
// Reads at most `size` bytes; `got` is 0 at the end of the file.
int Read(Handle file, char* buffer, std::size_t size, std::size_t& got);
// Writes some of the bytes; `wrote` tells how many.
int Write(Handle file, const char* data, std::size_t size, std::size_t& wrote);
int Close(Handle file);

// The last byte of the file, or -1 when it is empty or cannot be read.
int LastByte(const std::string& path);

bool IsFile(const std::string& path);
bool Remove(const std::string& path);
bool Rename(const std::string& from, const std::string& to);

// Replaces the content of the file that `path` names (following symbolic
// links) in one step: `write` fills a new file beside it, which then takes
// its place, keeping what the system keeps of the original (its permissions,
// its owner where allowed). Fails as writing in place would when the file
// cannot be written; a failure leaves the original untouched.
void ReplaceContent(const std::string& path,
                    const std::function<void(const std::string& temporary)>& write);

}  // namespace files::system
