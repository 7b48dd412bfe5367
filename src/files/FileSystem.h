#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "files/TextFile.h"

namespace files {

// The failure a test asked for with FailNextOperationForTesting, consumed; 0
// when none. The system files ask for it before the operations only they make.
int TakeInjectedFailure(Operation operation);

// The user's message for a system error number; one definition per system.
Text ErrorMessage(int error);

// No system's error number: the path names something that is not a regular
// file (a FIFO, a device).
inline constexpr int kNotRegularFile = -1;

}  // namespace files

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
// The system's number for a file that another program holds.
int BusyError();

// Opens a regular file without waiting; a folder is refused as access
// denied, anything else that is no regular file (a FIFO, a device) as
// kNotRegularFile.
int Open(const std::string& path, TextFile::Mode mode, Handle& file);
// Creates a file for writing that must not exist yet, readable and writable
// by its owner only. Whatever the path names already, a symbolic link
// included, is refused (as existing), never followed.
int CreateNew(const std::string& path, Handle& file);
// Reads at most `size` bytes; `got` is 0 at the end of the file.
int Read(Handle file, char* buffer, std::size_t size, std::size_t& got);
// Writes some of the bytes; `wrote` tells how many.
int Write(Handle file, const char* data, std::size_t size, std::size_t& wrote);
int Close(Handle file);

// The last byte of the file, or -1 when it is empty or cannot be read.
int LastByte(const std::string& path);

bool IsFile(const std::string& path);
int Remove(const std::string& path);
int Rename(const std::string& from, const std::string& to);

// Takes the lock that writers of the list file hold while they change it,
// without waiting. Unavailable when the system offers none there (a folder
// we may not read, a file system without locks).
enum class LockResult { Held, Busy, Unavailable };
LockResult Lock(const std::string& path, Handle& lock);
void Unlock(Handle lock);

// Replaces the content of the file that `path` names (following symbolic
// links) in one step: `write` fills a new file beside it through the open
// handle (and leaves it open), which then takes its place, keeping what the
// system keeps of the original (its permissions, its owner where allowed).
// Fails as writing in place would when the file cannot be written, and
// refuses anything but a regular file. A failure leaves the original in
// place, or when the system lost it on the way, leaves every file that holds
// the old or the new content and names them in the message.
void ReplaceContent(const std::string& path, const std::function<void(Handle file)>& write);

}  // namespace files::system
