#include "ComboBox.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include "Dispatch.h"
#include "QtText.h"

namespace ui {

// Notes whether the next edit of the text is a deletion, so it is not
// completed again.
class ComboBox::Watcher : public QObject {
public:
    explicit Watcher(ComboBox* owner) : m_owner(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            m_owner->m_deleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ComboBox* m_owner;
};

ComboBox::ComboBox(QWidget* parent, const char* name, const QRect& bounds, const Text& text)
    : Control(new QComboBox(parent), name, bounds), m_combo(static_cast<QComboBox*>(widget())) {
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    // Completion is ours: Qt's completer would move the text without raising
    // the change event the way the handlers expect.
    m_combo->setCompleter(nullptr);
    m_combo->setMaxVisibleItems(8);
    m_combo->lineEdit()->setMaxLength(1 << 24);
    m_watcher = new Watcher(this);
    m_combo->lineEdit()->installEventFilter(m_watcher);

    QObject::connect(m_combo, &QComboBox::activated, m_combo,
                     [this](int index) { userPicked(index); });
    QObject::connect(m_combo->lineEdit(), &QLineEdit::textEdited, m_combo,
                     [this](const QString& typed) { userEdited(typed); });
    setText(text);
}

ComboBox::~ComboBox() {
    if (m_combo != nullptr)
        m_combo->lineEdit()->removeEventFilter(m_watcher);
    delete m_watcher;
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
    if (index < 0 || index >= count())
        return;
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
    if (index < -1 || index >= count())
        index = -1;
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
    if (index < 0 || index >= count())
        return;
    const bool changed = index != m_index || text() != m_items[static_cast<std::size_t>(index)];
    setItemIndex(index);
    if (changed)
        raiseChange();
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
    if (m_onChange)
        DispatchEvent(m_onChange);
}

}  // namespace ui
