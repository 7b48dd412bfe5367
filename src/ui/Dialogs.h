#pragma once

#include "ui/WidgetsOnly.h"

#include "base/Text.h"

class QString;
class QWidget;

namespace ui {

// The three modal boxes of the program. Each runs a nested event loop while it
// is open, so timer ticks keep being delivered behind it. Tests install their
// own implementation to record the texts and choose the answers.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The plain message box: the text, one OK button, no icon, the
    // application title as caption.
    virtual void message(const Text& text) = 0;

    // A warning question with Yes and No, Yes being the default. True for Yes.
    virtual bool warningYesNo(const Text& caption, const Text& text) = 0;

    // The default error box: the (already completed) message, the application
    // title as caption, an error icon and one OK button.
    virtual void error(const Text& text) = 0;

    static Dialogs& current();
    // Replaces the boxes; nullptr restores the real ones.
    static void install(Dialogs* dialogs);
};

// The real boxes, over QMessageBox.
class QtDialogs : public Dialogs {
public:
    void message(const Text& text) override;
    bool warningYesNo(const Text& caption, const Text& text) override;
    void error(const Text& text) override;
};

void ShowMessage(const Text& text);
bool AskWarningYesNo(const Text& caption, const Text& text);

// The default error box for a failure no handler caught: its own message with
// a full stop appended when the last character sorts after ".".
void ShowDefaultError(const Text& message);
Text CompleteErrorMessage(const Text& message);

// The caption of the plain and the error box.
void SetApplicationTitle(const Text& title);
const Text& ApplicationTitle();

// The window boxes belong to (centred over it); may be null.
void SetDialogOwner(QWidget* owner);
QWidget* DialogOwner();

// How a box shows a text: every line break (CR LF, LF or a lone CR) becomes
// one real line break, since Qt paints a lone CR as a blank.
QString BoxDisplayText(const Text& text);

}  // namespace ui
