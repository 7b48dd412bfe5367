#pragma once

#include "ui/WidgetsOnly.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "base/Text.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace ui {

using EventHandler = std::function<void()>;

// What every control of the window has: the Qt widget it wraps (named after
// the control, so tests find it with findChild), bounds in the window's client
// area, and the enabled and visible states.
class Control {
public:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    QWidget* widget() const { return m_widget; }
    bool enabled() const;
    void setEnabled(bool enabled);
    // The control's own visible setting, whether or not the window is shown.
    bool visible() const;
    void setVisible(bool visible);

protected:
    Control(QWidget* widget, const char* name, const QRect& bounds);
    ~Control() = default;

    // The context of every connection from the widget to the control. The
    // widgets are deleted with the window, after the controls: connections
    // made through this object end with the control, so a widget that
    // outlives it never calls into it.
    QObject* receiver() { return &m_receiver; }

private:
    QWidget* m_widget;
    QObject m_receiver;
};

// A caption that sizes itself to its text, as plain text always.
class Label : public Control {
public:
    Label(QWidget* parent, const char* name, const QRect& bounds, const Text& caption);

    const Text& caption() const { return m_caption; }
    void setCaption(const Text& caption);

private:
    void showCaption();

    QLabel* m_label;
    Text m_caption;
    int m_designHeight;
};

// A one-line edit. The text set by the program is kept byte for byte and
// returned as long as the user has not changed what the edit shows.
class LineEdit : public Control {
public:
    LineEdit(QWidget* parent, const char* name, const QRect& bounds, const Text& text);

    Text text() const;
    void setText(const Text& text);
    // Shows every character as this one (the password field shows "*").
    void setPasswordChar(char shown);

    QLineEdit* lineEdit() const { return m_edit; }

private:
    QLineEdit* m_edit;
    Text m_bytes;
    QString m_shown;
};

class Button : public Control {
public:
    Button(QWidget* parent, const char* name, const QRect& bounds, const Text& caption);

    const Text& caption() const { return m_caption; }
    void setCaption(const Text& caption);
    void setOnClick(EventHandler handler) { m_onClick = std::move(handler); }

    QPushButton* button() const { return m_button; }

private:
    QPushButton* m_button;
    Text m_caption;
    EventHandler m_onClick;
};

// The click event is the user's click only; setting the state from the
// program raises no event.
class CheckBox : public Control {
public:
    CheckBox(QWidget* parent, const char* name, const QRect& bounds, const Text& caption,
             bool checked);

    bool checked() const;
    void setChecked(bool checked);
    void setOnClick(EventHandler handler) { m_onClick = std::move(handler); }

    QCheckBox* checkBox() const { return m_box; }

private:
    QCheckBox* m_box;
    EventHandler m_onClick;
};

// A multi-line text box. Lines are the hard lines of its text: appending a
// line ends it with a line break, and an empty last line is not counted.
class Memo : public Control {
public:
    enum class ScrollBars { None, Vertical };
    // What the box keeps. A box the user fills keeps everything. A box the
    // program appends to by itself (replies, failures) keeps its newest
    // kScrollbackLines lines only, as a terminal's scrollback does: the
    // oldest line goes as a new one comes, so a window left repeating
    // commands for weeks holds no more than on the day the bound was reached.
    // The scrollback is bounded by the memory its lines hold as well: two
    // bytes a character and what Qt keeps for each line beside them (its
    // block and layout, about 600 bytes, as measured with the soak bench), at
    // most kScrollbackBytes; thousands of replies would otherwise hold megabytes.
    enum class Kept { Everything, Scrollback };
    static constexpr int kScrollbackLines = 1500;
    static constexpr int kScrollbackBytes = 1 << 20;
    static constexpr int kBytesPerLine = 600;

    Memo(QWidget* parent, const char* name, const QRect& bounds, ScrollBars scrollBars, Kept kept);

    void appendLine(const Text& line);
    void clear();
    // What clear() and then appendLine() of each line leave, caret at the
    // end and scrolled to it, with only the lines that differ rewritten: a
    // box shown again with mostly the same lines repaints only the others.
    void setLines(const std::vector<Text>& lines);
    int lineCount() const;
    Text line(int index) const;
    std::vector<Text> lines() const;
    Text text() const;
    void setText(const Text& text);

    QPlainTextEdit* edit() const { return m_edit; }
    // The memory its lines hold, as the scrollback's bound counts it.
    qint64 heldBytes() const;

private:
    void dropOldestBeyondTheBound();

    QPlainTextEdit* m_edit;
    const Kept m_kept;
};

}  // namespace ui
