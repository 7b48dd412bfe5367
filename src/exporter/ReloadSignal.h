#pragma once

#include <functional>
#include <memory>

// The system's way of telling a service to read its files again: SIGHUP on
// Linux (systemctl reload sends it), taken on a thread of its own, which
// calls `reload` once per signal, never inside a signal handler. Windows has
// no such signal: there POST /-/reload is the only way, and this does
// nothing.
class ReloadSignal {
public:
    // Make it before any other thread starts: on Linux the signal is blocked
    // in the thread that makes it, and the threads started afterwards inherit
    // that, so that only its own thread takes it.
    explicit ReloadSignal(std::function<void()> reload);
    ~ReloadSignal();
    ReloadSignal(const ReloadSignal&) = delete;
    ReloadSignal& operator=(const ReloadSignal&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
