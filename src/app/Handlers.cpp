// The handlers' wiring: each passes the controls and state its work touches
// to the part of the program that does it.
#include "ServerListEditing.h"
#include "ServerSelection.h"
#include "TForm1.h"

void TForm1::comboChange() {
    ServerSelectionContext selection{combo,
                                     Edit1,
                                     Edit2,
                                     t,
                                     t2,
                                     m_state.ServerTable,
                                     m_state.PlayerTable,
                                     m_state.AddressTable,
                                     m_state.FailureCount,
                                     m_state.LoggedIn,
                                     m_state.ListedPlayers};
    SelectServer(selection);
}

void TForm1::Button3Click() {
    AddServer(kServerListFile, Edit3, Edit4, Edit5);
}

void TForm1::Button4Click() {
    RemoveChosenServer(kServerListFile, combo, m_state.ServerTable, [this] { Button2Click(); });
}
