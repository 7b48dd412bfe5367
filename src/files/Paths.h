#pragma once

#include <string>
#include <string_view>

// File names as our configuration files give them: a name that is not
// absolute is taken from the configuration file's own folder. Only the text
// is looked at, never the file system.
namespace files {

// Whether a path names its start: "/x", and "C:\x", "C:/x" or "\\host\x" too.
// Whichever the system, a path that names its start on either is taken as it
// is, never joined to a folder.
bool IsAbsolutePath(std::string_view path);

// The folder of a file's path, with its separator: "" for a bare name.
std::string FolderOf(const std::string& path);

// `path` taken from `folder`: as it is when it is absolute or the folder is
// "", else after the folder and one separator.
std::string InFolder(const std::string& folder, const std::string& path);

}  // namespace files
