#include "ui/ComboBox.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include "ui/Dispatch.h"
#include "ui/QtText.h"

namespace ui {

// The edit part of the combo box. It notes whether a key press is a
// deletion, so that the text is not completed again, and it keeps Enter and
// leaving the box to itself: QComboBox would otherwise look the text up
// among the items and raise a pick of the one it matches, though the user
// picked nothing.
class ComboBox::Editor : public QLineEdit {
public:
    explicit Editor(ComboBox* owner) : m_owner(owner) {}

    void detach() { m_owner = nullptr; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if (m_owner != nullptr) {
            m_owner->m_deleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QSignalBlocker quiet(this);
            QLineEdit::keyPressEvent(event);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override {
        const QSignalBlocker quiet(this);
        QLineEdit::focusOutEvent(event);
    }

private:
    ComboBox* m_owner;
};

ComboBox::ComboBox(QWidget* parent, const char* name, const QRect& bounds, const Text& text)
    : Control(new QComboBox(parent), name, bounds), m_combo(static_cast<QComboBox*>(widget())) {
    m_editor = new Editor(this);
    m_combo->setLineEdit(m_editor);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    // Completion is ours: Qt's completer would move the text without raising
    // the change event the way the handlers expect.
    m_combo->setCompleter(nullptr);
    m_combo->setMaxVisibleItems(8);
    m_combo->lineEdit()->setMaxLength(1 << 24);

    QObject::connect(m_combo, &QComboBox::activated, receiver(),
                     [this](int index) { userPicked(index); });
    QObject::connect(m_editor, &QLineEdit::textEdited, receiver(),
                     [this](const QString& typed) { userEdited(typed); });
    setText(text);
}

ComboBox::~ComboBox() {
    m_editor->detach();
}

void ComboBox::addItem(const Text& item) {
    // The first item added to an empty QComboBox becomes its current one and
    // rewrites the edit text; neither may show here.
    const QSignalBlocker blocker(m_combo);
    const QString shownText = m_combo->lineEdit()->text();
    m_items.push_back(item);
    m_combo->addItem(ToQt(item));
    if (m_index < 0) {
        m_combo->setCurrentIndex(-1);
        m_combo->lineEdit()->setText(shownText);
    }
}

void ComboBox::deleteItem(int index) {
    if (index < 0 || index >= count()) {
        return;
    }
    const QSignalBlocker blocker(m_combo);
    const QString shownText = m_combo->lineEdit()->text();
    m_items.erase(m_items.begin() + index);
    m_combo->removeItem(index);
    if (m_index == index) {
        m_index = -1;
    } else if (m_index > index) {
        --m_index;
    }
    m_combo->setCurrentIndex(m_index);
    m_combo->lineEdit()->setText(shownText);
}

void ComboBox::setItemIndex(int index) {
    if (index < -1 || index >= count()) {
        index = -1;
    }
    m_index = index;
    const QSignalBlocker blocker(m_combo);
    if (index >= 0) {
        m_combo->setCurrentIndex(index);
        showText(m_items[static_cast<std::size_t>(index)]);
    }
}

Text ComboBox::text() const {
    const QString shown = m_combo->lineEdit()->text();
    return shown == m_shown ? m_bytes : FromQt(shown);
}

void ComboBox::setText(const Text& text) {
    const QSignalBlocker blocker(m_combo);
    showText(text);
}

void ComboBox::showText(const Text& text) {
    m_bytes = text;
    m_shown = ToQt(text);
    m_combo->lineEdit()->setText(m_shown);
    m_shown = m_combo->lineEdit()->text();
}

void ComboBox::userPicked(int index) {
    if (index < 0 || index >= count()) {
        return;
    }
    const bool changed = index != m_index || text() != m_items[static_cast<std::size_t>(index)];
    setItemIndex(index);
    if (changed) {
        raiseChange();
    }
}

void ComboBox::userEdited(const QString& typed) {
    const bool deleting = m_deleting;
    m_deleting = false;
    m_index = -1;
    if (!deleting && !typed.isEmpty()) {
        for (int i = 0; i < count(); ++i) {
            const QString name = m_combo->itemText(i);
            if (name.startsWith(typed, Qt::CaseInsensitive)) {
                m_index = i;
                const QSignalBlocker blocker(m_combo);
                m_combo->setCurrentIndex(i);
                showText(m_items[static_cast<std::size_t>(i)]);
                // The completed part stays selected, so typing on replaces it.
                m_combo->lineEdit()->setSelection(static_cast<int>(name.size()),
                                                  static_cast<int>(typed.size() - name.size()));
                break;
            }
        }
    }
    raiseChange();
}

void ComboBox::raiseChange() {
    if (m_onChange) {
        DispatchEvent(m_onChange);
    }
}

}  // namespace ui
