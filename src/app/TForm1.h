#pragma once

#include <memory>

#include "ComboBox.h"
#include "Controls.h"
#include "Form.h"
#include "PopupMenu.h"
#include "ProgramState.h"
#include "ServerChannel.h"
#include "StringGrid.h"
#include "Timer.h"

// The main window: every control, component and handler of the program. Each
// handler hands its work to the part of the program that owns it; the window
// only wires controls, state and the server channel together.
class TForm1 : public Form {
public:
    // The channel is the one every exchange with the game server uses.
    TForm1(ProgramState& state, std::unique_ptr<ServerChannel> channel);
    ~TForm1() override;

    // Window creation: the header rows, the server list and the first target.
    void FormCreate();

    // Status poll, pause and resume.
    void Timer1Timer();
    void Button2Click();
    // Server choice, adding and removing servers.
    void comboChange();
    void Button3Click();
    void Button4Click();
    // Administration: login, one command, clearing the output.
    void Button5Click();
    void Button6Click();
    void Button7Click();
    // Repeated commands.
    void Button8Click();
    void CheckBox1Click();
    void Timer2Timer();
    // Welcome announcements.
    void CheckBox2Click();
    void Timer3Timer();
    // Cell copy, hints and help.
    void tSelectCell(int ACol, int ARow, bool& CanSelect);
    void t2SelectCell(int ACol, int ARow, bool& CanSelect);
    void Kopiujdoschowka1Click();
    void Kopiujdoschowka2Click();
    void Button1Click();

    // The controls and components, public so the handlers' effects can be
    // checked from tests by the names the program uses.
    Memo Memo1;
    std::unique_ptr<ServerChannel> u;
    ComboBox combo;
    Timer Timer1;
    StringGrid t;
    StringGrid t2;
    Label Label1;
    Label Label2;
    Button Button1;
    Button Button2;
    Button Button3;
    LineEdit Edit1;
    LineEdit Edit2;
    LineEdit Edit3;
    LineEdit Edit4;
    LineEdit Edit5;
    Label Label3;
    Label Label4;
    Label Label5;
    Button Button4;
    LineEdit Edit6;
    Button Button5;
    Label Label6;
    Memo Memo2;
    Button Button6;
    LineEdit Edit7;
    Button Button7;
    PopupMenu p;
    MenuItem Kopiujdoschowka1;
    MenuItem Kopiujdoschowka2;
    // IdAntiFreeze1 has no counterpart: waits on the channel deliberately
    // process no window events, so there is nothing for it to do.
    Button Button8;
    CheckBox CheckBox1;
    LineEdit Edit9;
    Label Label7;
    Label Label8;
    Timer Timer2;
    Memo Memo3;
    CheckBox CheckBox2;
    Timer Timer3;

    ProgramState& state() { return m_state; }

private:
    void bindEvents();
    void setTabOrder();

    ProgramState& m_state;
};
