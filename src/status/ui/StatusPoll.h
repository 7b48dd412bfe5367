#pragma once

#include "ui/WidgetsOnly.h"

#include <cstdint>
#include <functional>

#include "base/Text.h"
#include "status/PlayerTable.h"
#include "status/ServerWatch.h"
#include "status/ui/PlayerGrids.h"
#include "status/ui/ServerTarget.h"
#include "status/ui/ShowServerStatus.h"

class ServerChannel;
struct ServerStatus;

namespace ui {
class Button;
class ComboBox;
class LineEdit;
class Timer;
}  // namespace ui

// What one status poll reads and writes.
struct StatusPollContext {
    ui::Timer& pollTimer;
    ServerTarget target;
    ServerChannel& channel;
    StatusDisplay display;
    PlayerTable& playerTable;
    std::int32_t& failureCount;
    const bool& loggedIn;
    int& listedPlayers;
    // Shows "Start" once the poll pauses itself.
    ui::Button& pauseButton;
    // The address lookup that ends an accepted poll while logged in.
    std::function<void()> lookupAddresses;
    // Told what each poll found, silence included, which the window does not
    // show; for the window's session, which those away from the window
    // follow. The outcome comes without the failure count and the pause:
    // whoever passes it on adds them (the window, for all its outcomes
    // alike). May be empty.
    std::function<void(const PollOutcome&)> reportOutcome{};
};

// One tick of the status poll: query the target, show the reply, count
// failures and pause after kPollsWithoutAnswerUntilDown in a row.
void RunStatusPoll(StatusPollContext& poll);

// Stops polling, if it runs, and offers to start it again.
void PausePolling(ui::Timer& pollTimer, ui::Button& pauseButton);

// Pause when polling runs; otherwise resume, unless no server is chosen.
void PauseOrResumePolling(ui::Timer& pollTimer, ui::Button& pauseButton,
                          const ui::ComboBox& serverChoice);
