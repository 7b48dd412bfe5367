/*
 * Restarts the listening step after failures that may pass, and returns a reason once one does not
 * or the socket cannot be reopened.
 */
#include "exporter/AcceptLoop.h"

std::optional<std::string> RunAcceptLoop(const AcceptLoopSteps& steps) {
    for (;;) {
        const bool stopped = steps.listen();
        if (stopped || steps.stopping()) {
            return std::nullopt;
        }
        // Fetched before logging and pausing, whose own system calls could overwrite it.
        const AcceptError error = steps.lastError();
        if (!error.passing) {
            return "accepting connections failed: " + error.text;
        }
        steps.log("accepting a connection failed (" + error.text + "); trying again");
        steps.pause(kAcceptRetryPause);
        // A stop may have come during the pause.
        if (steps.stopping()) {
            return std::nullopt;
        }
        if (!steps.reopen()) {
            return "accepting connections failed: " + error.text +
                   ", and the listening socket could not be opened again";
        }
    }
}
