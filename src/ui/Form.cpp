#include "ui/Form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>

#include "ui/QtText.h"

namespace ui {

QFont ProgramFont() {
    // The window was laid out for Tahoma; where it is missing, fall back on
    // sans fonts of similar width before fontconfig's general choice.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                QStringLiteral("DejaVu Sans")});
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

Form::Form(const Text& caption, int clientWidth, int clientHeight) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(ToQt(caption));
    setFont(ProgramFont());
    resize(clientWidth, clientHeight);
    move(0, 0);
}

void Form::closeEvent(QCloseEvent* event) {
    event->accept();
    QCoreApplication::quit();
}

}  // namespace ui
