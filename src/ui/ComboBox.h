#pragma once

#include "ui/WidgetsOnly.h"

#include <QObject>
#include <vector>

#include "ui/Controls.h"

class QComboBox;

namespace ui {

// An editable drop-down list whose change event follows the user only:
// - a pick from the list (mouse or arrow keys) that selects another item;
// - typing, completed to the first item whose name begins with the typed
//   text (case ignored), which selects that item; a typed text that begins no
//   name, and deleting with Backspace or Delete, leave no item selected (-1).
// Selecting or deleting items from the program raises no event, Enter never
// adds the typed text as an item, and the texts are kept byte for byte.
class ComboBox : public Control {
public:
    ComboBox(QWidget* parent, const char* name, const QRect& bounds, const Text& text);
    ~ComboBox();

    void setOnChange(EventHandler handler) { m_onChange = std::move(handler); }

    void addItem(const Text& item);
    // Deletes an item. The edit text stays; no item is selected afterwards
    // when the deleted one was selected.
    void deleteItem(int index);
    int count() const { return static_cast<int>(m_items.size()); }
    const Text& item(int index) const { return m_items.at(static_cast<std::size_t>(index)); }

    // -1 when no item is selected.
    int itemIndex() const { return m_index; }
    // Selects an item (its name becomes the text) or none (-1, text kept).
    void setItemIndex(int index);

    Text text() const;
    void setText(const Text& text);

    QComboBox* comboBox() const { return m_combo; }

private:
    class Editor;

    void userPicked(int index);
    void userEdited(const QString& typed);
    void showText(const Text& text);
    void raiseChange();

    QComboBox* m_combo;
    Editor* m_editor;
    std::vector<Text> m_items;
    int m_index = -1;
    Text m_bytes;
    QString m_shown;
    bool m_deleting = false;
    EventHandler m_onChange;
};

}  // namespace ui
