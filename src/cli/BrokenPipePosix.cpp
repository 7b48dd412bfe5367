/*
 * Ignores SIGPIPE process-wide, so a write to a readerless pipe returns EPIPE.
 */
#include <csignal>

#include "cli/BrokenPipe.h"

void LetWritesToAClosedPipeFail() {
    std::signal(SIGPIPE, SIG_IGN);
}
