#pragma once

#include "ui/WidgetsOnly.h"

#include <QWidget>

#include <vector>

#include "register/PlayerRegister.h"

// The player count of one server over a span of time, drawn with Qt Charts:
// the highest count of each minute, or of each hour over longer spans.
class TrafficChart : public QWidget {
public:
    explicit TrafficChart(QWidget* parent);
    ~TrafficChart() override;

    void show(const std::vector<reg::CountSample>& samples, reg::WallTime from, reg::WallTime to);
    // The points drawn last, for tests: (Unix seconds, players).
    const std::vector<std::pair<qint64, int>>& points() const { return m_points; }

private:
    class Drawing;
    Drawing* m_drawing = nullptr;
    std::vector<std::pair<qint64, int>> m_points;
};

// The points a span gets: every minute over a day; the highest of each hour
// over longer spans, so a month stays a few hundred points.
std::vector<std::pair<qint64, int>> TrafficPoints(const std::vector<reg::CountSample>& samples,
                                                  reg::WallTime from, reg::WallTime to);
