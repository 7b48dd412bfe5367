#pragma once

#include "ui/WidgetsOnly.h"

#include <QWidget>

#include "base/Text.h"

namespace ui {

// A main window: fixed client size at the top-left of the screen, a sizeable
// frame with the system menu and minimize only, and the program's font.
// Closing it ends the program, with no question asked.
class Form : public QWidget {
public:
    Form(const Text& caption, int clientWidth, int clientHeight);

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The program's font: Tahoma at 12 pixels, or the closest installed sans.
QFont ProgramFont();

}  // namespace ui
