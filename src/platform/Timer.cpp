#include "Timer.h"

#include <algorithm>
#include <exception>

#include "Dispatch.h"

Timer::Timer(QObject* parent, const char* name, unsigned interval, bool enabled)
    : QObject(parent), m_interval(std::min(interval, kMaxInterval)), m_enabled(enabled) {
    setObjectName(QString::fromLatin1(name));
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Timer::tick);
    restart();
}

void Timer::setInterval(unsigned milliseconds) {
    milliseconds = std::min(milliseconds, kMaxInterval);
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    restart();
}

void Timer::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    restart();
}

void Timer::restart() {
    if (m_enabled && m_interval > 0) {
        m_timer.start(static_cast<int>(m_interval));
    } else {
        m_timer.stop();
    }
}

void Timer::tick() {
    // Qt does not re-enter a timer whose slot is still running, but say so
    // here as well: a handler waiting in a modal box must not be entered again.
    if (m_inHandler || !m_onTimer)
        return;
    std::exception_ptr failure;
    m_inHandler = true;
    try {
        m_onTimer();
    } catch (...) {
        failure = std::current_exception();
    }
    m_inHandler = false;
    if (!failure)
        return;
    // The handler has ended; the default error box reports its failure while
    // this timer goes on ticking, so a failure that persists is reported again
    // at every tick. Qt holds a timer back until its slot returns, so a fresh
    // period (of a new Qt timer) starts from the failure before the box opens.
    restart();
    DispatchEvent([&failure] { std::rethrow_exception(failure); });
}
