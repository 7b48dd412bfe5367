#include "ui/Controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "ui/Dispatch.h"
#include "ui/QtText.h"

namespace ui {

namespace {

// Qt's password echo shows the style's password character, a dot by default.
class PasswordCharStyle : public QProxyStyle {
public:
    explicit PasswordCharStyle(char shown) : m_shown(shown) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return m_shown;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    char m_shown;
};

// Edits hold far more than Qt's default of 32767 characters: a command or
// a password is never cut short.
constexpr int kEditMaxLength = 1 << 24;

// Only CR LF breaks a line of a text box. Replies often end their text with
// a bare line feed, which must not add an empty line after each of them: a
// bare CR or LF shows as a blank.
QString MemoLineText(const Text& line) {
    Text shown;
    shown.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n') {
            shown += '\n';
            ++i;
        } else if (c == '\r' || c == '\n') {
            shown += ' ';
        } else {
            shown += c;
        }
    }
    return ToQt(shown);
}

// Makes a block of the box read `text`, changing only the characters
// between the part both texts begin with and the part they end with. Qt's
// plain text layout repaints just the block a change is in when the change
// (its removed and added characters, counted from where it starts) ends
// inside that block, and the whole box otherwise. An insertion always does;
// so the new characters go in after the old ones, which then go in pieces
// no longer than one more than what follows them.
void RewriteBlock(QTextDocument* doc, const QTextBlock& block, const QString& text) {
    const QString old = block.text();
    qsizetype same = 0;
    while (same < old.size() && same < text.size() && old[same] == text[same]) {
        ++same;
    }
    qsizetype sameEnd = 0;
    while (sameEnd < old.size() - same && sameEnd < text.size() - same &&
           old[old.size() - 1 - sameEnd] == text[text.size() - 1 - sameEnd]) {
        ++sameEnd;
    }
    const int start = block.position() + static_cast<int>(same);
    const QString added = text.mid(same, text.size() - same - sameEnd);
    int removed = static_cast<int>(old.size() - same - sameEnd);
    QTextCursor cursor(doc);
    if (!added.isEmpty()) {
        cursor.setPosition(start + removed);
        cursor.insertText(added);
    }
    const int piece = static_cast<int>(added.size() + sameEnd) + 1;
    while (removed > 0) {
        const int count = std::min(removed, piece);
        cursor.setPosition(start + removed - count);
        cursor.setPosition(start + removed, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        removed -= count;
    }
}

}  // namespace

// ---- Control

Control::Control(QWidget* widget, const char* name, const QRect& bounds) : m_widget(widget) {
    m_widget->setObjectName(QString::fromLatin1(name));
    m_widget->setGeometry(bounds);
}

bool Control::enabled() const {
    return m_widget->isEnabled();
}

void Control::setEnabled(bool enabled) {
    m_widget->setEnabled(enabled);
}

bool Control::visible() const {
    return !m_widget->isHidden();
}

void Control::setVisible(bool visible) {
    m_widget->setVisible(visible);
}

// ---- Label

Label::Label(QWidget* parent, const char* name, const QRect& bounds, const Text& caption)
    : Control(new QLabel(parent), name, bounds),
      m_label(static_cast<QLabel*>(widget())),
      m_designHeight(bounds.height()) {
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setContentsMargins(0, 0, 0, 0);
    m_label->setIndent(0);
    m_caption = caption;
    showCaption();
}

void Label::setCaption(const Text& caption) {
    // The caption it shows already leaves nothing to repaint.
    if (caption == m_caption) {
        return;
    }
    m_caption = caption;
    showCaption();
}

void Label::showCaption() {
    m_label->setText(ToQt(m_caption));
    // The label fits its text, like a caption that sizes itself.
    const QSize hint = m_label->sizeHint();
    m_label->resize(hint.width(), std::max(m_designHeight, hint.height()));
}

// ---- LineEdit

LineEdit::LineEdit(QWidget* parent, const char* name, const QRect& bounds, const Text& text)
    : Control(new QLineEdit(parent), name, bounds), m_edit(static_cast<QLineEdit*>(widget())) {
    m_edit->setMaxLength(kEditMaxLength);
    setText(text);
}

Text LineEdit::text() const {
    const QString shown = m_edit->text();
    return shown == m_shown ? m_bytes : FromQt(shown);
}

void LineEdit::setText(const Text& text) {
    m_bytes = text;
    m_shown = ToQt(text);
    m_edit->setText(m_shown);
    // QLineEdit may normalise what it is given; compare with what it shows.
    m_shown = m_edit->text();
}

void LineEdit::setPasswordChar(char shown) {
    auto* style = new PasswordCharStyle(shown);
    style->setParent(m_edit);
    m_edit->setStyle(style);
    m_edit->setEchoMode(QLineEdit::Password);
}

// ---- Button

Button::Button(QWidget* parent, const char* name, const QRect& bounds, const Text& caption)
    : Control(new QPushButton(parent), name, bounds),
      m_button(static_cast<QPushButton*>(widget())) {
    m_button->setAutoDefault(false);
    setCaption(caption);
    QObject::connect(m_button, &QPushButton::clicked, receiver(), [this] {
        if (m_onClick) {
            DispatchEvent(m_onClick);
        }
    });
}

void Button::setCaption(const Text& caption) {
    m_caption = caption;
    m_button->setText(ToQt(caption));
}

// ---- CheckBox

CheckBox::CheckBox(QWidget* parent, const char* name, const QRect& bounds, const Text& caption,
                   bool checked)
    : Control(new QCheckBox(parent), name, bounds), m_box(static_cast<QCheckBox*>(widget())) {
    m_box->setText(ToQt(caption));
    m_box->setChecked(checked);
    // A box laid out lower than the font's line would cut the descenders:
    // grow it around its centre just enough for the line.
    const int line = m_box->fontMetrics().height();
    if (line > bounds.height()) {
        const int grow = line - bounds.height();
        m_box->setGeometry(bounds.x(), bounds.y() - grow / 2, bounds.width(), line);
    }
    // clicked comes from the user (or click()), never from setChecked.
    QObject::connect(m_box, &QCheckBox::clicked, receiver(), [this] {
        if (m_onClick) {
            DispatchEvent(m_onClick);
        }
    });
}

bool CheckBox::checked() const {
    return m_box->isChecked();
}

void CheckBox::setChecked(bool checked) {
    m_box->setChecked(checked);
}

// ---- Memo

Memo::Memo(QWidget* parent, const char* name, const QRect& bounds, ScrollBars scrollBars, Kept kept)
    : Control(new QPlainTextEdit(parent), name, bounds),
      m_edit(static_cast<QPlainTextEdit*>(widget())),
      m_kept(kept) {
    if (kept == Kept::Scrollback) {
        // Qt drops the oldest blocks beyond the count, and the document's
        // undo history with the bound. One block more than the lines: the
        // empty one after the last line's break.
        m_edit->setMaximumBlockCount(kScrollbackLines + 1);
    }
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edit->setVerticalScrollBarPolicy(scrollBars == ScrollBars::Vertical ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAlwaysOff);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->document()->setDocumentMargin(2);
}

void Memo::appendLine(const Text& line) {
    QTextDocument* doc = m_edit->document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    QString piece;
    // Text typed by the user may lack the final line break: begin a new line.
    if (!doc->lastBlock().text().isEmpty()) {
        piece += QLatin1Char('\n');
    }
    piece += MemoLineText(line);
    piece += QLatin1Char('\n');
    cursor.insertText(piece);
    dropOldestBeyondTheBound();
    // Keep the newest line in view, as an output box should.
    QScrollBar* bar = m_edit->verticalScrollBar();
    bar->setValue(bar->maximum());
}

qint64 Memo::heldBytes() const {
    const QTextDocument* doc = m_edit->document();
    return 2 * static_cast<qint64>(doc->characterCount()) +
           static_cast<qint64>(kBytesPerLine) * doc->blockCount();
}

void Memo::dropOldestBeyondTheBound() {
    if (m_kept != Kept::Scrollback) {
        return;
    }
    QTextDocument* doc = m_edit->document();
    const auto cost = [](int characters) {
        return 2 * static_cast<qint64>(characters) + kBytesPerLine;
    };
    qint64 excess = heldBytes() - kScrollbackBytes;
    // The oldest whole lines go, as few as bring it within the bound; the
    // newest line stays, however long.
    const QTextBlock newest = doc->lastBlock().previous();
    QTextBlock block = doc->begin();
    int end = 0;
    while (excess > 0 && block.isValid() && block != newest) {
        excess -= cost(block.length());
        block = block.next();
        end = block.position();
    }
    if (end == 0) {
        return;
    }
    QTextCursor cursor(doc);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void Memo::clear() {
    m_edit->clear();
}

void Memo::setLines(const std::vector<Text>& lines) {
    // The blocks the appended lines would make (a line with a CR LF in it
    // makes two), then the empty one after the last line's break.
    QStringList wanted;
    for (const Text& line : lines) {
        wanted += MemoLineText(line).split(QLatin1Char('\n'));
    }
    wanted += QString();

    QTextDocument* doc = m_edit->document();
    // No undo history of the rewriting, and none from before, as clear()
    // leaves none (a box that keeps only its scrollback has none anyway).
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextBlock block = doc->begin();
    qsizetype kept = 0;
    for (; kept < wanted.size() && block.isValid(); ++kept) {
        if (block.text() != wanted[kept]) {
            RewriteBlock(doc, block, wanted[kept]);
            block = doc->findBlockByNumber(static_cast<int>(kept));
        }
        block = block.next();
    }
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    if (block.isValid()) {
        // Lines beyond the wanted ones go, from the break before the first.
        end.setPosition(block.position() - 1, QTextCursor::KeepAnchor);
        end.removeSelectedText();
    } else if (kept < wanted.size()) {
        end.insertText(QLatin1Char('\n') + wanted.mid(kept).join(QLatin1Char('\n')));
    }
    doc->setUndoRedoEnabled(undo);

    // Where clear() and the appended lines leave the caret and the view.
    QTextCursor caret = m_edit->textCursor();
    if (caret.hasSelection() || !caret.atEnd()) {
        caret.movePosition(QTextCursor::End);
        m_edit->setTextCursor(caret);
    }
    QScrollBar* bar = m_edit->verticalScrollBar();
    bar->setValue(bar->maximum());
}

int Memo::lineCount() const {
    const QTextDocument* doc = m_edit->document();
    const int blocks = doc->blockCount();
    return doc->lastBlock().text().isEmpty() ? blocks - 1 : blocks;
}

Text Memo::line(int index) const {
    if (index < 0 || index >= lineCount()) {
        return {};
    }
    return FromQt(m_edit->document()->findBlockByNumber(index).text());
}

std::vector<Text> Memo::lines() const {
    std::vector<Text> result;
    const int count = lineCount();
    result.reserve(static_cast<std::size_t>(count));
    QTextBlock block = m_edit->document()->begin();
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next()) {
        result.push_back(FromQt(block.text()));
    }
    return result;
}

Text Memo::text() const {
    return FromQt(m_edit->toPlainText());
}

void Memo::setText(const Text& text) {
    m_edit->setPlainText(ToQt(text));
}

}  // namespace ui
