#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ServerListFile.h"

class ComboBox;
class LineEdit;

// Appends the server typed into the three fields to the list file, as the
// next entry loading will find: after a line break when the last line has
// none, and after the empty lines that complete a short last entry. Refused
// when a field is empty or the list already holds 31 entries. The change
// takes effect at the next start, which the user is told.
void AddServer(const std::string& path, const LineEdit& name, const LineEdit& address,
               const LineEdit& port);

// Removes the chosen server from the list file after the user confirms, then
// ends the program so the shorter list is loaded at the next start.
// `pauseResume` is the poll's pause/resume operation.
void RemoveChosenServer(const std::string& path, ComboBox& serverChoice, const ServerTable& table,
                        const std::function<void()>& pauseResume);

// The lines of a text file, as the reading rules give them.
std::vector<Text> ReadAllLines(const std::string& path);

// Replaces the file's content with the lines, each ending in CR LF, without
// ever leaving it half written: the new content goes to a file beside it,
// which then takes its place. A file that cannot be written fails as it would
// when written in place, and a symbolic link keeps pointing at its target,
// which receives the content.
void RewriteFile(const std::string& path, const std::vector<Text>& lines);
