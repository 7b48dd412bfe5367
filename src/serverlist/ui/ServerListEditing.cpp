#include "serverlist/ui/ServerListEditing.h"

#include <algorithm>
#include <optional>

#include "base/Failure.h"
#include "base/Translation.h"
#include "files/TextFile.h"
#include "ui/ComboBox.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Quit.h"

namespace {

// A pasted line break would split the entry and shift every later one.
Text WithoutLineBreaks(Text field) {
    field.erase(
        std::remove_if(field.begin(), field.end(), [](char c) { return c == '\r' || c == '\n'; }),
        field.end());
    return field;
}

[[noreturn]] void ThrowIndexError(long long position) {
    throw Failure("List index out of bounds (" + Text::FromBytes(std::to_string(position)) + ")");
}

}  // namespace

void AddServer(const std::string& path, const NewServerFields& typed) {
    // A field holding nothing but a pasted line break is as empty as one
    // holding nothing.
    const Text fields[] = {WithoutLineBreaks(typed.name.text()),
                           WithoutLineBreaks(typed.address.text()),
                           WithoutLineBreaks(typed.port.text())};
    if (fields[0].empty() || fields[1].empty() || fields[2].empty()) {
        ui::ShowMessage(Tr("ServerList", "Nie wypełniłeś wszystkich pól!"));
        return;
    }
    bool full = false;
    {
        // Another window may change the list between our read and our write.
        files::WriteLock lock(path);
        const files::TextFileContent content = files::ReadForChange(path);
        // Loading makes one entry of every three lines, the last one possibly
        // short.
        const std::size_t lineCount = content.lines.size();
        // Entries past the 31st are never loaded: do not report one as added.
        full = (lineCount + 2) / 3 >= static_cast<std::size_t>(kServerSlots);
        if (!full) {
            Text added;
            // A last line without its line break would be joined with the new
            // name.
            if (!content.readable.empty() && content.readable.back() != '\n') {
                added += "\r\n";
            }
            // The new entry starts where loading starts one: after a short last
            // entry (a hand-edited file, an empty line after the last port) its
            // missing lines are written empty first, as loading already shows
            // them.
            for (std::size_t line = lineCount; line % 3 != 0; ++line) {
                added += "\r\n";
            }
            for (const Text& field : fields) {
                added += field + "\r\n";
            }
            if (content.unread.empty()) {
                files::TextFile file(path, files::TextFile::Mode::Append);
                file.write(added);
                file.close();
            } else {
                // Loading stops at a Ctrl-Z: the entry goes before it, and what
                // follows it stays as it is.
                files::RewriteFileBytes(path, content.readable + added.bytes() + content.unread);
            }
        }
    }
    if (full) {
        ui::ShowMessage(Tr("ServerList",
                           "Lista serwerów jest pełna (31 serwerów). Usuń jakiś serwer z listy, "
                           "aby dodać nowy."));
        return;
    }
    ui::ShowMessage(Tr("ServerList",
                       "Podany serwer został dopisany do listy. Zrestartuj program aby "
                       "wprowadzić zmiany."));
}

void RemoveChosenServer(const std::string& path, ui::ComboBox& serverChoice,
                        const ServerTable& table, const std::function<void()>& pauseResume) {
    const Text question =
        WithArg(Tr("ServerList", "Czy na pewno chcesz usunąć serwer %1 ?"), serverChoice.text());
    if (!ui::AskWarningYesNo(Tr("ServerList", "Ostrzeżenie"), question)) {
        return;
    }

    // Held from reading the list to writing it back; released before any box
    // opens, so that another window is never kept waiting on the user.
    std::optional<files::WriteLock> lock(std::in_place, path);
    files::TextFileContent content = files::ReadForChange(path);
    std::vector<Text>& lines = content.lines;

    const int k = serverChoice.itemIndex();
    const long long first = 3LL * k;
    if (k < 0 || static_cast<long long>(lines.size()) < first + 3) {
        ThrowIndexError(first);
    }
    const auto at = static_cast<std::size_t>(first);
    const auto entry = static_cast<std::size_t>(k);
    // The chosen item stands for lines 3k+1 to 3k+3 only while the file is as
    // it was loaded; otherwise another server would be removed.
    if (entry >= table.serverNames.size() || lines[at] != table.serverNames[entry] ||
        lines[at + 1] != table.serverAddresses[entry] ||
        lines[at + 2] != table.serverPorts[entry]) {
        lock.reset();
        ui::ShowMessage(Tr("ServerList",
                           "Plik config.cfg został zmieniony od uruchomienia programu. Uruchom "
                           "program ponownie i spróbuj jeszcze raz."));
        return;
    }

    // Exactly the entry's three lines go; every other line stays as it stands,
    // so entries with an empty field keep their places. Empty lines at the end
    // add nothing to the list and are dropped.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at),
                lines.begin() + static_cast<std::ptrdiff_t>(at + 3));
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    // The bytes after a Ctrl-Z were never part of the list: they stay.
    files::RewriteFile(path, lines, content.unread);
    lock.reset();

    // Only now that the file holds the change does the list follow it.
    serverChoice.deleteItem(k);
    pauseResume();
    ui::ShowMessage(Tr(
        "ServerList", "Serwer został usunięty z listy. Zrestartuj program aby wprowadzić zmiany."));
    ui::RequestQuit();
}
