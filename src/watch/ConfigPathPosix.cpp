#include <cstdlib>

#include "watch/ConfigPath.h"

std::optional<std::string> DefaultConfigPath() {
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directories say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/zorbalin/watch.conf";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config/zorbalin/watch.conf";
    }
    return std::nullopt;
}
