#pragma once

#include <cstdint>
#include <vector>

#include "AddressTable.h"
#include "PlayerTable.h"
#include "Text.h"

class CheckBox;
class Label;
class LineEdit;
class Memo;
class ServerChannel;
class StringGrid;
class Timer;
class Button;

// Every administration exchange goes to the server the target fields name,
// as the status poll does, so a login typed for a newly chosen server never
// reaches the previous one. Fails when the port text is no integer.
void AimAtTarget(ServerChannel& u, const LineEdit& Edit1, const LineEdit& Edit2);

// The controls a login unlocks, in the order it enables them.
struct AdminControls {
    LineEdit& Edit7;
    Memo& Memo3;
    LineEdit& Edit9;
    CheckBox& CheckBox1;
    CheckBox& CheckBox2;
    Button& Button8;
    Label& Label7;
    Label& Label8;
    Button& Button6;
};

// Sends "/" + password and judges the one reply: 65 characters is a login.
void LogIn(ServerChannel& u, const LineEdit& Edit1, const LineEdit& Edit2, const LineEdit& Edit6,
           Memo& Memo2, AdminControls controls, Timer& Timer3, bool& LoggedIn);

// Sends "/" + the command and shows every reply's content until silence.
void SendTypedCommand(ServerChannel& u, const LineEdit& Edit1, const LineEdit& Edit2,
                      const LineEdit& Edit7, Memo& Memo2);

// Applies the repeat interval in seconds from Edit9 and starts repeating.
void ApplyRepeatInterval(const LineEdit& Edit9, Timer& Timer2);

// The commands of the repeat list: the lines as typed (hard line breaks),
// each at most 4096 characters; an empty last line is no command.
std::vector<Text> RepeatedCommandLines(const Memo& Memo3);

// One round of the repeat list.
void SendRepeatedCommands(ServerChannel& u, const LineEdit& Edit1, const LineEdit& Edit2,
                          const CheckBox& CheckBox1, const Memo& Memo3, Memo& Memo2, bool LoggedIn);

// One tick of the welcome cycle: a snapshot of the listed players' ids, or
// an announcement for every listed player not in the last snapshot.
struct WelcomeContext {
    ServerChannel& u;
    const LineEdit& Edit1;
    const LineEdit& Edit2;
    const CheckBox& CheckBox2;
    Timer& Timer3;
    const ::PlayerTable& PlayerTable;
    int ListedPlayers;
    bool LoggedIn;
    ::WelcomeList& WelcomeList;
    bool& SnapshotPhase;
};
void RunWelcomeCycle(WelcomeContext& welcome);

// Asks the server for the players' addresses and shows them in the address
// column of both grids, by the id in column 0.
void LookupPlayerAddresses(ServerChannel& u, std::vector<Text>& FingerReplies,
                           ::AddressTable& addresses, StringGrid& t, StringGrid& t2);
