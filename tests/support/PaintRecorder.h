#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

// Lets the event loop do the painting that pending changes call for. A
// change can take more than one pass: a new header title lays the view out,
// and the layout repaints in a later pass.
inline void FinishPainting() {
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::processEvents();
    }
}

// What a widget paints: the region of every paint event it gets from now
// on, joined. Painting comes from the event loop (processEvents after an
// update), never from a timer, so what a step repaints is known exactly.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) : m_widget(widget) {
        m_widget->installEventFilter(this);
    }
    ~PaintRecorder() override { m_widget->removeEventFilter(this); }
    PaintRecorder(const PaintRecorder&) = delete;
    PaintRecorder& operator=(const PaintRecorder&) = delete;

    const QRegion& painted() const { return m_painted; }
    void forget() { m_painted = QRegion(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Paint) {
            m_painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

private:
    QWidget* m_widget;
    QRegion m_painted;
};
