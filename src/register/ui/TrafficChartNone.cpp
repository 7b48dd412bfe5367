// A build without Qt Charts: the numbers are in the busiest-hours table
// beside it, and the chart's place says why it is empty.
#include <QLabel>
#include <QVBoxLayout>

#include "base/Translation.h"
#include "register/ui/TrafficChart.h"
#include "ui/QtText.h"

class TrafficChart::Drawing {};

TrafficChart::TrafficChart(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* label =
        new QLabel(ui::ToQt(Tr("RegisterWindow", "Ta wersja programu nie rysuje wykresów.")), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

TrafficChart::~TrafficChart() = default;

void TrafficChart::show(const std::vector<reg::CountSample>& samples, reg::WallTime from,
                        reg::WallTime to) {
    m_points = TrafficPoints(samples, from, to);
    m_ticks = TrafficTicks(from, to);
}
