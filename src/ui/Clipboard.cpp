/*
 * Hands out the clipboard in use: the installed one if there is any, otherwise the Qt one held
 * here.
 */
#include "ui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "base/Failure.h"
#include "ui/QtText.h"

namespace ui {

namespace {
QtClipboard g_realClipboard;
Clipboard* g_installed = nullptr;
}  // namespace

Clipboard& Clipboard::current() {
    return g_installed ? *g_installed : static_cast<Clipboard&>(g_realClipboard);
}

void Clipboard::install(Clipboard* clipboard) {
    // Only the pointer is kept, so the object must stay alive until another or nullptr is
    // installed.
    g_installed = clipboard;
}

void QtClipboard::setText(const Text& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        throw Failure("Cannot open clipboard");
    }
    clipboard->setText(ToQt(text), QClipboard::Clipboard);
}

}  // namespace ui
