#include "app/MainWindow.h"
#include "base/Translation.h"
#include "files/TextFile.h"
#include "serverlist/ServerListFile.h"
#include "ui/Dialogs.h"
#include "ui/Quit.h"

namespace {

const Text& EmptyListMessage() {
    static const Text text =
        Tr("StartUp", "Plik z serwerami pusty, utworzyłem nowy. Uruchom program ponownie.");
    return text;
}

const Text& ReadErrorMessage() {
    static const Text text =
        Tr("StartUp",
           "Błąd w pliku config.cfg, usuń go z dysku (program wtedy stworzy nowy) lub "
           "zmodyfikuj go aby nie zawierał błędów");
    return text;
}

// The empty list stayed where it was: telling the user to start again would
// only bring the same message back at every start.
Text NotRemovedMessage(const EmptyListNotRemoved& failure) {
    const Text reason = " (" + failure.message() + "). ";
    if (failure.step() == EmptyListNotRemoved::Step::Rename) {
        return WithArg(Tr("StartUp",
                          "Plik z serwerami pusty, ale nie udało się zmienić jego nazwy na "
                          "config.cfg.bak%1Zmień nazwę pliku config.cfg lub usuń go i uruchom "
                          "program ponownie."),
                       reason);
    }
    return WithArg(Tr("StartUp",
                      "Plik z serwerami pusty, ale nie udało się go usunąć%1Usuń plik config.cfg "
                      "i uruchom program ponownie."),
                   reason);
}

}  // namespace

void MainWindow::windowCreated() {
    ProgramState& s = m_state;
    s.welcomeList.clear();
    s.failureCount = 0;
    s.loggedIn = false;

    WritePlayerHeaders(playerGrids());

    // Not guarded: a list that cannot be written is reported in the default
    // error box, and start-up goes on without a server list.
    if (!files::Exists(kServerListFile)) {
        WriteDefaultServerList(kServerListFile);
    }

    try {
        const int count = LoadServerList(kServerListFile, s.serverTable);
        if (s.serverTable.serverNames[0].empty()) {
            try {
                RemoveEmptyServerList(kServerListFile, kServerListBackup);
                ui::ShowMessage(EmptyListMessage());
            } catch (const EmptyListNotRemoved& failure) {
                ui::ShowMessage(NotRemovedMessage(failure));
            }
            ui::RequestQuit();
        }
        for (int i = 0; i < count; ++i) {
            serverChoice.addItem(s.serverTable.serverNames[static_cast<std::size_t>(i)]);
        }
        serverChoice.setItemIndex(0);
        targetAddress.setText(s.serverTable.serverAddresses[0]);
        targetPort.setText(s.serverTable.serverPorts[0]);
        m_session.choose(chosenServer());
    } catch (...) {
        // Whatever went wrong with the list, the user's remedy is the same.
        ui::ShowMessage(ReadErrorMessage());
        ui::RequestQuit();
    }
}
