#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "PlayerTable.h"
#include "Text.h"

class ServerChannel;
struct ServerStatus;

namespace ui {
class Button;
class ComboBox;
class Label;
class LineEdit;
class Memo;
class StringGrid;
class Timer;
}  // namespace ui

// What one status poll reads and writes.
struct StatusPollContext {
    ui::Timer& pollTimer;
    ui::LineEdit& targetAddress;  // target address
    ui::LineEdit& targetPort;     // target port
    ServerChannel& channel;
    ui::Memo& serverInfo;
    ui::StringGrid& igiGrid;    // IGI
    ui::StringGrid& conspGrid;  // Consp
    ui::Label& igiRoundsWon;
    ui::Label& conspRoundsWon;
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
void PauseOrResumePolling(ui::Timer& pollTimer, ui::Button& pauseButton,
                          const ui::ComboBox& serverChoice);

// The display of one decoded reply: the server information in serverInfo, the
// players by team in the two grids, the rounds won in the labels. The grids'
// columns 0 to 5 must have been cleared before.
void ShowServerStatus(const ServerStatus& status, const ::PlayerTable& players, int listed,
                      ui::Memo& serverInfo, ui::StringGrid& igiGrid, ui::StringGrid& conspGrid,
                      ui::Label& igiRoundsWon, ui::Label& conspRoundsWon);

// Empties columns 0 to 5 of the player rows; the address column stays.
void ClearPlayerColumns(ui::StringGrid& grid);
