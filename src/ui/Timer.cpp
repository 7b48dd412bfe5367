#include "ui/Timer.h"

#include <algorithm>

#include "ui/Dispatch.h"

namespace ui {

Timer::Timer(QObject* parent, const char* name, unsigned interval, bool enabled)
    : QObject(parent), m_interval(std::min(interval, kMaxInterval)), m_enabled(enabled) {
    setObjectName(QString::fromLatin1(name));
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Timer::tick);
    restart();
}

void Timer::setInterval(unsigned milliseconds) {
    milliseconds = std::min(milliseconds, kMaxInterval);
    if (milliseconds == m_interval) {
        return;
    }
    m_interval = milliseconds;
    restart();
}

void Timer::setEnabled(bool enabled) {
    if (enabled == m_enabled) {
        return;
    }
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
    if (m_inHandler || !m_onTimer) {
        return;
    }
    m_inHandler = true;
    DispatchEvent(m_onTimer);
    m_inHandler = false;
}

}  // namespace ui
