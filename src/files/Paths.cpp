#include "files/Paths.h"

namespace files {

bool IsAbsolutePath(std::string_view path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() >= 2 && path[1] == ':');
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string InFolder(const std::string& folder, const std::string& path) {
    if (folder.empty() || IsAbsolutePath(path)) {
        return path;
    }
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + path : folder + "/" + path;
}

}  // namespace files
