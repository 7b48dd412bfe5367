#pragma once

#include "ui/WidgetsOnly.h"

#include <cstddef>
#include <functional>
#include <vector>

#include "admin/AddressTable.h"
#include "admin/WelcomeList.h"
#include "base/Text.h"
#include "status/PlayerTable.h"
#include "status/ui/PlayerGrids.h"
#include "status/ui/ServerTarget.h"

class ServerChannel;

namespace ui {
class Button;
class CheckBox;
class Label;
class LineEdit;
class Memo;
class Timer;
}  // namespace ui

// Every administration exchange goes to the server the target names, as the
// status poll does, so a login typed for a newly chosen server never reaches
// the previous one.

// The controls a login unlocks, in the order it enables them.
struct AdminControls {
    ui::LineEdit& command;
    ui::Memo& repeatList;
    ui::LineEdit& repeatSeconds;
    ui::CheckBox& repeatEnabled;
    ui::CheckBox& greetNewPlayers;
    ui::Button& applyIntervalButton;
    ui::Label& repeatEveryLabel;
    ui::Label& repeatSecondsLabel;
    ui::Button& sendCommandButton;
};

struct LoginContext {
    ServerChannel& channel;
    ServerTarget target;
    const ui::LineEdit& password;
    ui::Memo& adminOutput;
    AdminControls unlocked;
    ui::Timer& welcomeTimer;
    bool& loggedIn;
    // Told the outcome of each login that reached the server; may be empty.
    std::function<void(bool accepted)> loginAnswered{};
};

// Sends "/" + password and judges the one reply: 65 characters is a login.
void LogIn(const LoginContext& login);

struct CommandContext {
    ServerChannel& channel;
    ServerTarget target;
    const ui::LineEdit& command;
    ui::Memo& adminOutput;
    // Told the command sent and its replies' contents, one per line; may be
    // empty.
    std::function<void(const Text& command, const Text& replies)> answered{};
};

// Sends "/" + the command and shows every reply's content until silence.
void SendTypedCommand(const CommandContext& typed);

// Applies the repeat interval in seconds from the field and starts repeating.
void ApplyRepeatInterval(const ui::LineEdit& repeatSeconds, ui::Timer& repeatTimer);

// The commands of the repeat list: the lines as typed (hard line breaks),
// each at most 4096 characters; an empty last line is no command.
std::vector<Text> RepeatedCommandLines(const ui::Memo& repeatList);

struct RepeatContext {
    ServerChannel& channel;
    ServerTarget target;
    const ui::CheckBox& repeatEnabled;
    const ui::Memo& repeatList;
    ui::Memo& adminOutput;
    bool loggedIn;
    // Told, once per round that sent anything, the commands sent and their
    // replies, each command's cut to kRoundReplyBytes; may be empty.
    std::function<void(const Text& commands, const Text& replies)> roundSent{};
};

// How much of each command's replies a round of repeated commands reports,
// so that a week of repeats stays small wherever it is kept.
inline constexpr std::size_t kRoundReplyBytes = 4096;

// One round of the repeat list.
void SendRepeatedCommands(const RepeatContext& repeat);

// One tick of the welcome cycle: a snapshot of the listed players' ids, or
// an announcement for every listed player not in the last snapshot.
struct WelcomeContext {
    ServerChannel& channel;
    ServerTarget target;
    const ui::CheckBox& greetNewPlayers;
    ui::Timer& welcomeTimer;
    const PlayerTable& playerTable;
    int listedPlayers;
    bool loggedIn;
    WelcomeList& welcomeList;
    bool& snapshotPhase;
    // Told each announcement sent (its command text); may be empty.
    std::function<void(const Text& command)> announced{};
};
void RunWelcomeCycle(const WelcomeContext& welcome);

// Asks the server for the players' addresses and shows them in the address
// column of both grids, by the id in the id column.
struct AddressLookupContext {
    ServerChannel& channel;
    AddressTable& addressTable;
    PlayerGrids grids;
    // Told the replies' contents of the lookup, one per line; may be empty.
    std::function<void(const Text& replies)> answered{};
};
void LookupPlayerAddresses(const AddressLookupContext& lookup);
