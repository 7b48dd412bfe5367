#pragma once

#include "ui/WidgetsOnly.h"

#include "base/Text.h"

class ServerChannel;

namespace ui {
class LineEdit;
}  // namespace ui

// The two hidden fields that name the watched server: the server choice
// writes them, and every exchange with the game server goes where they say.
struct ServerTarget {
    ui::LineEdit& address;
    ui::LineEdit& port;
};

// Points the channel at the target. Fails when the port text is no integer.
void AimChannel(ServerChannel& channel, const ServerTarget& target);

// The same, for exchanges the user starts: when the port text is no integer
// the channel is left as it was, the user gets the connection message in the
// plain box, and the result is false.
bool AimChannelOrTellUser(ServerChannel& channel, const ServerTarget& target);

// What the user is told when the target cannot be reached: an address that
// cannot be used, or a port that is no number.
const Text& ConnectionErrorMessage();
