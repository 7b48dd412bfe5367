#include <csignal>

#include "BrokenPipe.h"

void LetWritesToAClosedPipeFail() {
    std::signal(SIGPIPE, SIG_IGN);
}
