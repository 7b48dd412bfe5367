/*
 * Queues the application's quit() on its event loop, or does nothing without an application
 * object.
 */
#include "ui/Quit.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace ui {

void RequestQuit() {
    auto* app = QCoreApplication::instance();
    if (app != nullptr) {
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

}  // namespace ui
