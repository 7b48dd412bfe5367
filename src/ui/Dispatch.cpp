#include "ui/Dispatch.h"

#include <exception>

#include "base/Failure.h"
#include "ui/Dialogs.h"

namespace ui {

void DispatchEvent(const std::function<void()>& handler) noexcept {
    try {
        try {
            handler();
        } catch (const Failure& failure) {
            ShowDefaultError(failure.message());
        } catch (const std::exception& e) {
            ShowDefaultError(e.what());
        } catch (...) {
            // Anything else thrown still ends in the box, never in Qt.
            ShowDefaultError("Unknown failure");
        }
    } catch (...) {
        // The error box itself failed (out of memory, say): nothing left to
        // report it with, and Qt must not see an exception.
    }
}

}  // namespace ui
