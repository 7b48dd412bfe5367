#pragma once

#include "ui/WidgetsOnly.h"

#include "base/Text.h"

namespace ui {

// The system clipboard as the program uses it: put one text, replacing all
// that it held. Tests install their own to record or to fail.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Fails with "Cannot open clipboard" when the clipboard is not available.
    virtual void setText(const Text& text) = 0;

    static Clipboard& current();
    static void install(Clipboard* clipboard);  // nullptr restores the real one
};

// Puts the Unicode form of the text on Qt's clipboard, so Polish letters paste
// right in other programs.
class QtClipboard : public Clipboard {
public:
    void setText(const Text& text) override;
};

}  // namespace ui
