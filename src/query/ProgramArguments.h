#pragma once

#include <string>
#include <vector>

// The command line of a program that takes file names (a target list, a
// server list), as UTF-8 on every system, as our file functions take names.
// On Windows argv holds the arguments in the user's ANSI code page, which
// loses every letter outside it (a Polish folder name on an English system);
// the wide command line has them all. One file per system.
std::vector<std::string> ProgramArguments(int argc, char** argv);
