// The handlers' wiring: each passes the controls and state its work touches
// to the part of the program that does it.
#include "Administration.h"
#include "ServerListEditing.h"
#include "ServerSelection.h"
#include "StatusPoll.h"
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

void TForm1::Timer1Timer() {
    StatusPollContext poll{Timer1,
                           Edit1,
                           Edit2,
                           *u,
                           Memo1,
                           t,
                           t2,
                           Label1,
                           Label2,
                           m_state.PlayerTable,
                           m_state.FailureCount,
                           m_state.LoggedIn,
                           m_state.ListedPlayers,
                           [this] { Button2Click(); },
                           [this](std::vector<Text>& FingerReplies) {
                               LookupPlayerAddresses(*u, FingerReplies, m_state.AddressTable, t,
                                                     t2);
                           }};
    RunStatusPoll(poll);
}

void TForm1::Button2Click() {
    PauseOrResumePolling(Timer1, Button2, combo);
}

void TForm1::Button5Click() {
    LogIn(*u, Edit1, Edit2, Edit6, Memo2,
          {Edit7, Memo3, Edit9, CheckBox1, CheckBox2, Button8, Label7, Label8, Button6}, Timer3,
          m_state.LoggedIn);
}

void TForm1::Button6Click() {
    SendTypedCommand(*u, Edit1, Edit2, Edit7, Memo2);
}

void TForm1::Button7Click() {
    Memo2.clear();
}

void TForm1::Button8Click() {
    ApplyRepeatInterval(Edit9, Timer2);
}

void TForm1::CheckBox1Click() {
    Timer2.setEnabled(CheckBox1.checked());
}

void TForm1::Timer2Timer() {
    SendRepeatedCommands(*u, Edit1, Edit2, CheckBox1, Memo3, Memo2, m_state.LoggedIn);
}

void TForm1::CheckBox2Click() {
    Timer3.setEnabled(CheckBox2.checked());
}

void TForm1::Timer3Timer() {
    WelcomeContext welcome{*u,
                           Edit1,
                           Edit2,
                           CheckBox2,
                           Timer3,
                           m_state.PlayerTable,
                           m_state.ListedPlayers,
                           m_state.LoggedIn,
                           m_state.WelcomeList,
                           m_state.SnapshotPhase};
    RunWelcomeCycle(welcome);
}
