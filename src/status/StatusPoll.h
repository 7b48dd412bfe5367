#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "PlayerTable.h"
#include "Text.h"

class Button;
class ComboBox;
class Label;
class LineEdit;
class Memo;
class ServerChannel;
class StringGrid;
class Timer;
struct ServerStatus;

// What one status poll reads and writes.
struct StatusPollContext {
    Timer& Timer1;
    LineEdit& Edit1;  // target address
    LineEdit& Edit2;  // target port
    ServerChannel& u;
    Memo& Memo1;
    StringGrid& t;   // IGI
    StringGrid& t2;  // Consp
    Label& Label1;
    Label& Label2;
    ::PlayerTable& PlayerTable;
    std::int32_t& FailureCount;
    const bool& LoggedIn;
    int& ListedPlayers;
    // The pause/resume operation; the poll only ever uses it to pause.
    std::function<void()> pauseResume;
    // The address lookup that ends an accepted poll while logged in.
    std::function<void(std::vector<Text>& FingerReplies)> lookupAddresses;
};

// One tick of the status poll: query the target, show the reply, count
// failures and pause after the sixth in a row.
void RunStatusPoll(StatusPollContext& poll);

// Pause when polling runs; otherwise resume, unless no server is chosen.
void PauseOrResumePolling(Timer& Timer1, Button& Button2, const ComboBox& combo);

// The display of one decoded reply: the server information in Memo1, the
// players by team in the two grids, the rounds won in the labels. The grids'
// columns 0 to 5 must have been cleared before.
void ShowServerStatus(const ServerStatus& status, const ::PlayerTable& players, int listed,
                      Memo& Memo1, StringGrid& t, StringGrid& t2, Label& Label1, Label& Label2);

// Empties columns 0 to 5 of the player rows; the address column stays.
void ClearPlayerColumns(StringGrid& grid);
