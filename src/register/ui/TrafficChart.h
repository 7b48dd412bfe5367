#pragma once

#include "ui/WidgetsOnly.h"

#include <QString>
#include <QWidget>

#include <vector>

#include "register/PlayerRegister.h"

// A label of the time axis: where it stands (Unix seconds) and what it says.
struct TrafficTick {
    qint64 at = 0;
    QString label;
    bool operator==(const TrafficTick&) const = default;
};

// The player count of one server over a span of time, drawn with Qt Charts:
// the highest count of each minute, or of each hour over longer spans.
class TrafficChart : public QWidget {
public:
    explicit TrafficChart(QWidget* parent);
    ~TrafficChart() override;

    void show(const std::vector<reg::CountSample>& samples, reg::WallTime from, reg::WallTime to);
    // The points drawn last, for tests: (Unix seconds, players).
    const std::vector<std::pair<qint64, int>>& points() const { return m_points; }
    // The time axis's labels drawn last, for tests.
    const std::vector<TrafficTick>& ticks() const { return m_ticks; }

private:
    class Drawing;
    Drawing* m_drawing = nullptr;
    std::vector<std::pair<qint64, int>> m_points;
    std::vector<TrafficTick> m_ticks;
};

// The points a span gets: every minute over a day; the highest of each hour
// over longer spans, so a month stays a few hundred points.
std::vector<std::pair<qint64, int>> TrafficPoints(const std::vector<reg::CountSample>& samples,
                                                  reg::WallTime from, reg::WallTime to);
// The time axis's labels, in local time, after `from` up to `to`: over a
// day every third hour on the hour (0:00, 3:00 ... 21:00); over longer
// spans each midnight, every day up to a week and every few days beyond,
// so that about ten labels fit.
std::vector<TrafficTick> TrafficTicks(reg::WallTime from, reg::WallTime to);
