#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Text.h"
#include "standin/StandinServer.h"

namespace standin {

inline constexpr std::uint16_t kDefaultPort = 26001;
inline constexpr int kDefaultStepMs = 3000;

// What the command line asks of the stand-in.
struct Arguments {
    StandinOptions options{kDefaultPort};
    int stepMs = kDefaultStepMs;
    std::optional<Text> name;
    std::optional<Text> map;
    std::optional<int> maxPlayers;
    bool silent = false;
    bool showReplies = false;
    std::string logPath;
    // The port of the console lines a harness sends (ControlPort); none
    // without the option.
    std::optional<std::uint16_t> controlPort;
};

// Reads the command line into `args`; the exit status when the program is to
// end at once (0 after --help, 64 on bad usage, each once it is printed).
std::optional<int> ParseArguments(int argc, char** argv, Arguments& args);

// What --help prints: every option of the table that the parsing takes too.
std::string Usage();

}  // namespace standin
