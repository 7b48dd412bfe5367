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
void AimAtTarget(ServerChannel& channel, const LineEdit& targetAddress, const LineEdit& targetPort);

// The controls a login unlocks, in the order it enables them.
struct AdminControls {
    LineEdit& command;
    Memo& repeatList;
    LineEdit& repeatSeconds;
    CheckBox& repeatEnabled;
    CheckBox& greetNewPlayers;
    Button& applyIntervalButton;
    Label& repeatEveryLabel;
    Label& repeatSecondsLabel;
    Button& sendCommandButton;
};

// Sends "/" + password and judges the one reply: 65 characters is a login.
void LogIn(ServerChannel& channel, const LineEdit& targetAddress, const LineEdit& targetPort,
           const LineEdit& password, Memo& adminOutput, AdminControls controls, Timer& welcomeTimer,
           bool& LoggedIn);

// Sends "/" + the command and shows every reply's content until silence.
void SendTypedCommand(ServerChannel& channel, const LineEdit& targetAddress,
                      const LineEdit& targetPort, const LineEdit& command, Memo& adminOutput);

// Applies the repeat interval in seconds from repeatSeconds and starts repeating.
void ApplyRepeatInterval(const LineEdit& repeatSeconds, Timer& repeatTimer);

// The commands of the repeat list: the lines as typed (hard line breaks),
// each at most 4096 characters; an empty last line is no command.
std::vector<Text> RepeatedCommandLines(const Memo& repeatList);

// One round of the repeat list.
void SendRepeatedCommands(ServerChannel& channel, const LineEdit& targetAddress,
                          const LineEdit& targetPort, const CheckBox& repeatEnabled,
                          const Memo& repeatList, Memo& adminOutput, bool LoggedIn);

// One tick of the welcome cycle: a snapshot of the listed players' ids, or
// an announcement for every listed player not in the last snapshot.
struct WelcomeContext {
    ServerChannel& channel;
    const LineEdit& targetAddress;
    const LineEdit& targetPort;
    const CheckBox& greetNewPlayers;
    Timer& welcomeTimer;
    const ::PlayerTable& PlayerTable;
    int ListedPlayers;
    bool LoggedIn;
    ::WelcomeList& WelcomeList;
    bool& SnapshotPhase;
};
void RunWelcomeCycle(WelcomeContext& welcome);

// Asks the server for the players' addresses and shows them in the address
// column of both grids, by the id in column 0.
void LookupPlayerAddresses(ServerChannel& channel, std::vector<Text>& FingerReplies,
                           ::AddressTable& addresses, StringGrid& igiGrid, StringGrid& conspGrid);
