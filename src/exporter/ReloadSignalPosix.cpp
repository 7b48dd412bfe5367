#include "exporter/ReloadSignal.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

struct ReloadSignal::Impl {
    std::atomic<bool> stopping{false};
    std::thread waiter;
};

ReloadSignal::ReloadSignal(std::function<void()> reload) : m_impl(std::make_unique<Impl>()) {
    sigset_t hangUp;
    sigemptyset(&hangUp);
    sigaddset(&hangUp, SIGHUP);
    // Blocked, SIGHUP no longer ends the process (its default) but waits
    // until sigwait takes it. Signals that arrive during a reload are one
    // pending signal: one more reload, which reads the file as it is then.
    pthread_sigmask(SIG_BLOCK, &hangUp, nullptr);
    m_impl->waiter = std::thread([impl = m_impl.get(), hangUp, reload = std::move(reload)] {
        for (;;) {
            int signal = 0;
            if (sigwait(&hangUp, &signal) != 0) {
                continue;
            }
            if (impl->stopping) {
                return;
            }
            reload();
        }
    });
}

ReloadSignal::~ReloadSignal() {
    m_impl->stopping = true;
    pthread_kill(m_impl->waiter.native_handle(), SIGHUP);
    m_impl->waiter.join();
}
