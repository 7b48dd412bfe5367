#pragma once

#include <optional>
#include <string>

// Where a user's zorbalin-watch finds its configuration without --config
// (the service names its own): $XDG_CONFIG_HOME/zorbalin/watch.conf, else
// ~/.config/zorbalin/watch.conf on Linux; %APPDATA%\zorbalin\watch.conf on
// Windows. nullopt when the environment names no such folder. UTF-8. One
// file per system: ConfigPathPosix.cpp, ConfigPathWindows.cpp.
std::optional<std::string> DefaultConfigPath();
