/*
 * Takes signals as data read from a descriptor, so that they are handled between other work in the
 * main loop and not in a signal handler.
 */
#include "standin/Signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

namespace standin {

int TakeSignals() {
    sigset_t handled;
    sigemptyset(&handled);
    for (const int s : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) {
        sigaddset(&handled, s);
    }
    // signalfd needs them blocked, or their default action would still strike. Threads inherit the
    // mask, so call this before starting any.
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return signalfd(-1, &handled, SFD_CLOEXEC);
}

bool HandleSignal(int descriptor, Console& console) {
    signalfd_siginfo info{};
    if (::read(descriptor, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
        return true;
    }
    const auto number = static_cast<int>(info.ssi_signo);
    if (number == SIGUSR1) {
        console.toggleSilence();
    } else if (number == SIGUSR2) {
        console.toggleRunning();
    } else {
        console.say(std::string("ending on ") + strsignal(number));
        return false;
    }
    return true;
}

}  // namespace standin
