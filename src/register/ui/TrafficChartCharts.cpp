// The chart drawn with Qt Charts.
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

#include "base/Translation.h"
#include "register/ui/TrafficChart.h"
#include "ui/QtText.h"

// Groups the Qt Charts objects that the constructor builds and show() updates. It holds plain
// pointers and owns none of them: the view is a child of the widget passed in, and the series and
// both axes are children of the chart. Deleting a Drawing therefore frees only the pointers.
class TrafficChart::Drawing {
public:
    explicit Drawing(QWidget* parent) : view(new QChartView(parent)) {
        view->setObjectName(QStringLiteral("trafficChartView"));
        view->setRenderHint(QPainter::Antialiasing);
        chart = view->chart();
        chart->legend()->hide();
        series = new QLineSeries(chart);
        chart->addSeries(series);
        // Labels at times of our choosing (on the hour, at midnight): a
        // QDateTimeAxis spreads its ticks evenly from wherever the span
        // starts, at 13:47, 16:47 ... or 9:00, 13:00.
        timeAxis = new QCategoryAxis(chart);
        // By default a category label sits in the middle of its interval; here it has to stand at
        // the tick's exact time.
        timeAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        countAxis = new QValueAxis(chart);
        countAxis->setLabelFormat(QStringLiteral("%d"));
        countAxis->setTitleText(ui::ToQt(Tr("RegisterWindow", "Gracze")));
        // The axes must belong to the chart before the series can attach to them, so both addAxis
        // calls and addSeries come before attachAxis. An unattached series would not follow the
        // ranges set in show().
        chart->addAxis(timeAxis, Qt::AlignBottom);
        chart->addAxis(countAxis, Qt::AlignLeft);
        series->attachAxis(timeAxis);
        series->attachAxis(countAxis);
    }

    QChartView* view;
    QChart* chart;
    QLineSeries* series;
    QCategoryAxis* timeAxis;
    QValueAxis* countAxis;
};

TrafficChart::TrafficChart(QWidget* parent) : QWidget(parent), m_drawing(new Drawing(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_drawing->view);
}

TrafficChart::~TrafficChart() {
    // The view goes later, when the QWidget base destroys its children.
    delete m_drawing;
}

void TrafficChart::show(const std::vector<reg::CountSample>& samples, reg::WallTime from,
                        reg::WallTime to) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    m_points = TrafficPoints(samples, from, to);
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(m_points.size()));
    int most = 0;
    for (const auto& [at, count] : m_points) {
        // Points, tick positions and the axis range all use milliseconds, so second 1,700,000,000
        // lands at 1,700,000,000,000. Changing the factor in one place alone would shift the line
        // against its labels.
        points.append(QPointF(static_cast<qreal>(at) * 1000.0, count));
        most = std::max(most, count);
    }
    m_drawing->series->replace(points);
    const qint64 fromSeconds = duration_cast<seconds>(from.time_since_epoch()).count();
    const qint64 toSeconds = duration_cast<seconds>(to.time_since_epoch()).count();
    QCategoryAxis* axis = m_drawing->timeAxis;
    // The labels of the previous call must go first, since append() ignores a label the axis
    // already has. The loop walks a list returned by value, so removing from the axis does not
    // disturb it.
    for (const QString& label : axis->categoriesLabels()) {
        axis->remove(label);
    }
    m_ticks = TrafficTicks(from, to);
    axis->setStartValue(static_cast<qreal>(fromSeconds) * 1000.0);
    for (const TrafficTick& tick : m_ticks) {
        axis->append(tick.label, static_cast<qreal>(tick.at) * 1000.0);
    }
    axis->setRange(static_cast<qreal>(fromSeconds) * 1000.0,
                   static_cast<qreal>(toSeconds) * 1000.0);
    // With the top at 4 or more, an empty span still gets a scale. Five ticks then give 0, 1, 2,
    // 3, 4 for small counts, and 0, 8, 16, 24, 32 for a highest count of 32.
    m_drawing->countAxis->setRange(0, std::max(most, 4));
    m_drawing->countAxis->setTickCount(5);
}
