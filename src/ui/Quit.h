#pragma once

#include "ui/WidgetsOnly.h"

namespace ui {

// Asks the application to end its event loop. Returns at once; the caller runs
// on to its own end, and the loop ends when it next looks for an event. The
// request is queued, so it also works before the loop has started.
void RequestQuit();

}  // namespace ui
