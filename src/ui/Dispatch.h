#pragma once

#include "ui/WidgetsOnly.h"

#include <functional>

namespace ui {

// Runs one event handler to its end. A failure that escapes it is caught here,
// shown in the default error box, and the program goes on with the next event.
void DispatchEvent(const std::function<void()>& handler) noexcept;

}  // namespace ui
