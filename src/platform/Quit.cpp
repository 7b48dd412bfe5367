/*
 * Queues the quit for the event loop; without an application nothing happens.
 */
#include "Quit.h"

#include <QCoreApplication>
#include <QMetaObject>

void RequestQuit() {
    auto* app = QCoreApplication::instance();
    if (app != nullptr) {
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}
