#pragma once

#include "ui/WidgetsOnly.h"

#include <functional>
#include <memory>
#include <vector>

#include "ui/Controls.h"

class QTableView;

namespace ui {

class PopupMenu;
class GridModel;
class GridView;

// A grid of texts addressed (column, row) with row 0 the fixed header row.
// Cells can be written at any row; rows at or beyond the row count are kept
// but not shown.
//
// The select-cell event comes before the current cell moves: on a left press
// on a cell (also the current one) and on a key that moves the current cell.
// It never comes for the header row, for a right press (which only opens the
// popup menu), a Shift-click or a drag: the current cell then stays where the
// range began.
class StringGrid : public Control {
public:
    using SelectCellHandler = std::function<void(int col, int row, bool& canSelect)>;

    struct Layout {
        int colCount;
        int rowCount;
        int fixedRows;
        int defaultColWidth;
        int defaultRowHeight;
    };

    StringGrid(QWidget* parent, const char* name, const QRect& bounds, const Layout& layout);
    ~StringGrid();

    int colCount() const;
    int rowCount() const;

    // A cell never written reads as the empty text.
    const Text& cell(int col, int row) const;
    void setCell(int col, int row, const Text& text);

    // Many cells at once: repaint once at the end instead of per cell, and
    // only the cells whose text then differs from the one they had before.
    class UpdateGuard {
    public:
        explicit UpdateGuard(StringGrid& grid);
        ~UpdateGuard();
        UpdateGuard(const UpdateGuard&) = delete;
        UpdateGuard& operator=(const UpdateGuard&) = delete;

    private:
        StringGrid& m_grid;
    };

    void setOnSelectCell(SelectCellHandler handler) { m_onSelectCell = std::move(handler); }

    // The hint: shown whole while the pointer rests over the grid, when the
    // hint switch is on and the text is not empty.
    const Text& hint() const { return m_hint; }
    void setHint(const Text& hint) { m_hint = hint; }
    bool showHint() const { return m_showHint; }
    void setShowHint(bool show) { m_showHint = show; }

    void setPopupMenu(PopupMenu* menu) { m_popup = menu; }
    PopupMenu* popupMenu() const { return m_popup; }

    // The current cell, (column, row) in grid terms.
    int col() const;
    int row() const;

    QTableView* view() const;

private:
    friend class GridView;

    // From the view: the user is about to make (col, row) current.
    bool selectCell(int col, int row);
    void openPopup(const QPoint& globalPos);
    bool showHintAt(const QPoint& globalPos, QWidget* over);

    GridView* m_view;
    std::unique_ptr<GridModel> m_model;
    SelectCellHandler m_onSelectCell;
    Text m_hint;
    bool m_showHint = false;
    PopupMenu* m_popup = nullptr;
};

}  // namespace ui
