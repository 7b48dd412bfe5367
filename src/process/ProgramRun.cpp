#include "process/ProgramRun.h"

#include <algorithm>

namespace process {

std::string WindowsCommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (std::size_t k = 0; k < argv.size(); ++k) {
        const std::string& argument = argv[k];
        if (k > 0) {
            line += ' ';
        }
        const bool quoted =
            argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string::npos;
        if (k == 0) {
            line += quoted ? "\"" + argument + "\"" : argument;
            continue;
        }
        if (!quoted) {
            line += argument;
            continue;
        }
        line += '"';
        std::size_t backslashes = 0;
        for (const char c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes are literal unless a quote follows them: then each
            // is doubled and the quote escaped with one more.
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        // Before the closing quote, doubled so that it stays a closing one.
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

void KeepOutput(ProgramRun& run, const char* bytes, std::size_t size, const ProgramLimits& limits) {
    run.outputBytes += size;
    const std::size_t room =
        limits.keptOutputBytes > run.output.size() ? limits.keptOutputBytes - run.output.size() : 0;
    run.output.append(bytes, std::min(room, size));
}

}  // namespace process
