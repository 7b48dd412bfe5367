#include <QApplication>

#include "Dialogs.h"
#include "Dispatch.h"
#include "ProgramState.h"
#include "TForm1.h"
#include "UdpChannel.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Start-up may show boxes before the window is shown; closing one of them
    // must not end the program. Closing the window does.
    QApplication::setQuitOnLastWindowClosed(false);
    SetApplicationTitle("Zorbalin");

    ProgramState state;
    {
        TForm1 form(state, std::make_unique<UdpChannel>());
        DispatchEvent([&form] { form.FormCreate(); });
        form.show();
        QApplication::exec();
    }
    return 0;
}
