#pragma once

#include "ui/WidgetsOnly.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace ui {

// A timer with the rules the program's handlers rely on, which Qt's own timer
// does not keep by itself:
// - setting a different interval restarts the period; the same one changes
//   nothing (QTimer restarts on every setInterval/start);
// - enabling an enabled timer changes nothing; enabling a stopped one starts a
//   fresh period;
// - an interval of 0 never fires (QTimer would fire continuously);
// - ticks that fall due while the thread is busy arrive once when it is free;
// - a tick never re-enters the timer's own handler: while the handler waits
//   in a modal box, further ticks of this timer are not delivered.
// Each tick runs its handler through DispatchEvent, so a failure reaches the
// default error box and the timer keeps running.
class Timer : public QObject {
    Q_OBJECT

public:
    // The largest interval the timer accepts, in milliseconds.
    static constexpr unsigned kMaxInterval = 2147483647u;

    Timer(QObject* parent, const char* name, unsigned interval, bool enabled);

    void setOnTimer(std::function<void()> handler) { m_onTimer = std::move(handler); }

    unsigned interval() const { return m_interval; }
    // Values above kMaxInterval are taken as kMaxInterval.
    void setInterval(unsigned milliseconds);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Whether a period is running (enabled with an interval above 0).
    bool isCounting() const { return m_timer.isActive(); }

private:
    void restart();
    void tick();

    QTimer m_timer;
    unsigned m_interval;
    bool m_enabled;
    bool m_inHandler = false;
    std::function<void()> m_onTimer;
};

}  // namespace ui
