#pragma once

#include <QCoreApplication>

// Qt Network needs the application object; the sender's thread runs its own
// event loop. One for the whole test program.
inline QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "watch_sender_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}
