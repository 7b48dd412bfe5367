#include <QApplication>
#include <QSystemTrayIcon>

#include <memory>

#include "app/MainWindow.h"
#include "app/ProgramState.h"
#include "app/TrayWatcher.h"
#include "app/WatchedMainWindow.h"
#include "channel/UdpChannel.h"
#include "register/PlayerRegister.h"
#include "register/ui/RegisterWindow.h"
#include "translation/InstallTranslation.h"
#include "ui/Dialogs.h"
#include "ui/Dispatch.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Before the first text of ours is made: some are made once and kept.
    InstallSystemTranslation(QtTexts::Translated);
    // Start-up may show boxes before the window is shown; closing one of them
    // must not end the program. Closing the window does.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::SetApplicationTitle("Zorbalin");

    ProgramState state;
    reg::PlayerRegister playerRegister(reg::DefaultRegisterFile(), LoadRegisterSettings());
    {
        MainWindow form(state, std::make_unique<UdpChannel>());
        form.setPlayerRegister(&playerRegister);
        // Before start-up, whose boxes may already let the first poll run.
        WatchedMainWindow watched(form);
        std::unique_ptr<TrayWatcher> tray;
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            tray = std::make_unique<TrayWatcher>(watched);
        }
        ui::DispatchEvent([&form] { form.windowCreated(); });
        form.show();
        QApplication::exec();
    }
    return 0;
}
