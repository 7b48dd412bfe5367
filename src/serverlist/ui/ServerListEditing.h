#pragma once

#include "ui/WidgetsOnly.h"

#include <functional>
#include <string>

#include "serverlist/ServerListFile.h"

namespace ui {
class ComboBox;
class LineEdit;
}  // namespace ui

// Appends the server typed into the three fields to the list file, as the
// next entry loading will find: after a line break when the last line has
// none, and after the empty lines that complete a short last entry. Refused
// when a field is empty or the list already holds 31 entries. The change
// takes effect at the next start, which the user is told.
struct NewServerFields {
    const ui::LineEdit& name;
    const ui::LineEdit& address;
    const ui::LineEdit& port;
};
void AddServer(const std::string& path, const NewServerFields& fields);

// Removes the chosen server from the list file after the user confirms, then
// ends the program so the shorter list is loaded at the next start.
// `pauseResume` is the poll's pause/resume operation.
void RemoveChosenServer(const std::string& path, ui::ComboBox& serverChoice,
                        const ServerTable& table, const std::function<void()>& pauseResume);
