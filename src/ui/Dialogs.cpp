/*
 * Shows the program's modal boxes through one replaceable Dialogs object. The free functions ask
 * Dialogs::current() at each call, so an installed replacement takes effect with the next box;
 * without one, the QMessageBox version runs. The application title and the owner window are shared
 * state, read when a box is built.
 */
#include "ui/Dialogs.h"

#include <QMessageBox>
#include <QPointer>

#include "ui/QtText.h"

namespace ui {

namespace {

QtDialogs g_realDialogs;
// Not owned: an installed object must stay alive until another one, or nullptr, takes its place.
Dialogs* g_installed = nullptr;
Text g_applicationTitle;
QPointer<QWidget> g_owner;

int RunBox(QMessageBox::Icon icon, const Text& caption, const Text& text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, ToQt(caption), BoxDisplayText(text), buttons, g_owner.data());
    // Keeps Qt from guessing rich text, so a "<b>" in a message shows as typed.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

}  // namespace

Dialogs& Dialogs::current() {
    return g_installed ? *g_installed : static_cast<Dialogs&>(g_realDialogs);
}

void Dialogs::install(Dialogs* dialogs) {
    g_installed = dialogs;
}

void QtDialogs::message(const Text& text) {
    RunBox(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtDialogs::warningYesNo(const Text& caption, const Text& text) {
    return RunBox(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::Yes) == QMessageBox::Yes;
}

void QtDialogs::error(const Text& text) {
    RunBox(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowMessage(const Text& text) {
    Dialogs::current().message(text);
}

bool AskWarningYesNo(const Text& caption, const Text& text) {
    return Dialogs::current().warningYesNo(caption, text);
}

Text CompleteErrorMessage(const Text& message) {
    // "Disk full" ends in 'l' (108), above '.' (46), and gets a stop; "Done." and "Done!" stay.
    // The cast makes bytes from 128 up count as large, not negative.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + '.';
    }
    return message;
}

void ShowDefaultError(const Text& message) {
    Dialogs::current().error(CompleteErrorMessage(message));
}

void SetApplicationTitle(const Text& title) {
    g_applicationTitle = title;
}

const Text& ApplicationTitle() {
    return g_applicationTitle;
}

void SetDialogOwner(QWidget* owner) {
    g_owner = owner;
}

QWidget* DialogOwner() {
    return g_owner.data();
}

QString BoxDisplayText(const Text& text) {
    QString shown = ToQt(text);
    // Pairs go first; otherwise the lone-CR step would turn one CR LF into two breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

}  // namespace ui
