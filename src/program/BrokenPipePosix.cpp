/*
 * Ignores SIGPIPE process-wide, so such writes fail with EPIPE instead.
 */
#include <csignal>

#include "program/BrokenPipe.h"

void LetWritesToAClosedPipeFail() {
    std::signal(SIGPIPE, SIG_IGN);
}
