// The chart drawn with Qt Charts.
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

#include "base/Translation.h"
#include "register/ui/TrafficChart.h"
#include "ui/QtText.h"

// Keeps plain pointers to the Qt objects that show() updates. Ownership lies with Qt's parent
// tree: the view belongs to the TrafficChart widget, the chart to its view, and the series and
// both axes to the chart.
class TrafficChart::Drawing {
public:
    explicit Drawing(QWidget* parent) : view(new QChartView(parent)) {
        view->setObjectName(QStringLiteral("trafficChartView"));
        view->setRenderHint(QPainter::Antialiasing);
        chart = view->chart();
        chart->legend()->hide();
        series = new QLineSeries(chart);
        chart->addSeries(series);
        timeAxis = new QDateTimeAxis(chart);
        countAxis = new QValueAxis(chart);
        countAxis->setLabelFormat(QStringLiteral("%d"));
        countAxis->setTitleText(ui::ToQt(Tr("RegisterWindow", "Gracze")));
        chart->addAxis(timeAxis, Qt::AlignBottom);
        chart->addAxis(countAxis, Qt::AlignLeft);
        // A series can be attached only to axes its chart already holds, so addSeries and both
        // addAxis calls come first.
        series->attachAxis(timeAxis);
        series->attachAxis(countAxis);
    }

    QChartView* view;
    QChart* chart;
    QLineSeries* series;
    QDateTimeAxis* timeAxis;
    QValueAxis* countAxis;
};

TrafficChart::TrafficChart(QWidget* parent) : QWidget(parent), m_drawing(new Drawing(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_drawing->view);
}

// Frees just the struct of pointers. The view is a child widget, so the QWidget destructor deletes
// it afterwards, together with the chart.
TrafficChart::~TrafficChart() {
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
        // QDateTimeAxis places points by milliseconds since the epoch, while m_points keeps
        // seconds: 60 becomes 60000.
        points.append(QPointF(static_cast<qreal>(at) * 1000.0, count));
        most = std::max(most, count);
    }
    m_drawing->series->replace(points);
    const qint64 fromSeconds = duration_cast<seconds>(from.time_since_epoch()).count();
    const qint64 toSeconds = duration_cast<seconds>(to.time_since_epoch()).count();
    m_drawing->timeAxis->setRange(QDateTime::fromSecsSinceEpoch(fromSeconds),
                                  QDateTime::fromSecsSinceEpoch(toSeconds));
    // 90000 seconds are 25 hours, the same limit at which TrafficPoints changes from minutes to
    // hours; a span of exactly 25 hours still gets clock times.
    m_drawing->timeAxis->setFormat(toSeconds - fromSeconds > 90000 ? QStringLiteral("dd.MM")
                                                                   : QStringLiteral("HH:mm"));
    // The floor of 4 keeps the axis from collapsing to zero height when there are no points or
    // nobody played, and puts the five ticks on 0, 1, 2, 3 and 4.
    m_drawing->countAxis->setRange(0, std::max(most, 4));
    m_drawing->countAxis->setTickCount(5);
}
