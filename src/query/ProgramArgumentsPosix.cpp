#include "query/ProgramArguments.h"

// The bytes as the shell passed them: UTF-8 wherever the user's locale is.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return {argv, argv + argc};
}
