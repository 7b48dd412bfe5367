/*
 * Shows a sparse store of texts in a Qt table view and puts the program's own selection, popup and
 * hint rules over Qt's. Writes go from StringGrid to GridModel, which signals the view about
 * changed cells, at once or at the end of a batch. User input goes the other way: GridView asks
 * its StringGrid before it lets the current cell move. Model rows leave out the header rows, so
 * each crossing between view and grid adds or subtracts fixedRows. The grid owns the model but not
 * the view, which decides the order of its destructor.
 */
#include "ui/StringGrid.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QToolTip>
#include <utility>

#include "ui/Dispatch.h"
#include "ui/PopupMenu.h"
#include "ui/QtText.h"

namespace ui {

namespace {
// cell() returns a reference, so an absent cell needs an empty text that outlives the call.
const Text kNoText;
}

// The cells: row 0 .. fixedRows-1 are header rows, shown by the horizontal
// header; model row r is grid row r + fixedRows.
class GridModel : public QAbstractTableModel {
public:
    GridModel(int colCount, int rowCount, int fixedRows)
        : m_colCount(colCount), m_rowCount(rowCount), m_fixedRows(fixedRows) {}

    int colCount() const { return m_colCount; }
    int gridRowCount() const { return m_rowCount; }
    int fixedRows() const { return m_fixedRows; }

    // Any address may be asked for: negative ones and those beyond the storage read as empty. A
    // later setCell may overwrite or move the text behind the reference, so copy it to keep it.
    const Text& cell(int col, int row) const {
        if (col < 0 || row < 0 || static_cast<std::size_t>(row) >= m_cells.size()) {
            return kNoText;
        }
        const auto& cells = m_cells[static_cast<std::size_t>(row)];
        return static_cast<std::size_t>(col) < cells.size() ? cells[static_cast<std::size_t>(col)]
                                                            : kNoText;
    }

    // Storage grows only when a text that is not empty needs it, and a write that changes nothing
    // sends no signal. Negative addresses are ignored.
    void setCell(int col, int row, const Text& text) {
        if (col < 0 || row < 0) {
            return;
        }
        if (static_cast<std::size_t>(row) >= m_cells.size()) {
            if (text.empty()) {
                return;  // nothing stored reads as empty anyway
            }
            m_cells.resize(static_cast<std::size_t>(row) + 1);
        }
        auto& cells = m_cells[static_cast<std::size_t>(row)];
        if (static_cast<std::size_t>(col) >= cells.size()) {
            if (text.empty()) {
                return;
            }
            // The first write widens a row to the full column count, so later writes to shown
            // columns need no resize. With 5 columns, column 2 gives a width of 5 and column 7 a
            // width of 8.
            cells.resize(static_cast<std::size_t>(m_colCount > col ? m_colCount : col + 1));
        }
        Text& stored = cells[static_cast<std::size_t>(col)];
        if (stored == text) {
            return;
        }
        // Cells outside the declared counts are stored silently: they have no model index to
        // announce and no slot among the batch flags.
        const bool shown = col < m_colCount && row < m_rowCount;
        if (shown && m_batchDepth > 0) {
            // This may move the old text out of the cell, so the assignment below must follow.
            keepBefore(col, row, stored);
        }
        stored = text;
        if (shown && m_batchDepth == 0) {
            announce(col, row);
        }
    }

    // A batch announces, at its end, only the shown cells that then differ
    // from what they held at its start: a grid cleared and written again
    // with mostly the same texts repaints only the cells that changed.
    void beginBatch() { ++m_batchDepth; }
    // Batches nest, and only the outermost end announces. A cell holding "A" that is cleared and
    // then set to "A" again was touched, but equals its kept text and stays silent.
    void endBatch() {
        if (--m_batchDepth > 0) {
            return;
        }
        for (std::size_t i = 0; i < m_touched.size(); ++i) {
            const auto [col, row] = m_touched[i];
            // Resetting just the touched flags leaves the vector at its full size for the next
            // batch, at a cost that follows the number of changes and not the size of the grid.
            m_isTouched[slot(col, row)] = false;
            if (cell(col, row) != m_before[i]) {
                announce(col, row);
            }
        }
        m_touched.clear();
        m_before.clear();
    }

    // A table's cells have no children, hence 0 for a valid parent. A grid of 10 rows with 1 fixed
    // row has 9 model rows.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : m_rowCount - m_fixedRows;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : m_colCount;
    }

    QVariant data(const QModelIndex& at, int role) const override {
        if (role != Qt::DisplayRole || !at.isValid()) {
            return {};
        }
        return ToQt(cell(at.column(), at.row() + m_fixedRows));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || m_fixedRows == 0) {
            return {};
        }
        return ToQt(cell(section, 0));
    }

    Qt::ItemFlags flags(const QModelIndex& at) const override {
        return at.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    // Row by row numbering, unique only for columns below m_colCount: with 4 columns, column 1 of
    // row 2 is slot 9. slot(0, m_rowCount) is therefore the number of shown cells.
    std::size_t slot(int col, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_colCount) +
               static_cast<std::size_t>(col);
    }

    // The first change of a shown cell in a batch keeps what it held.
    void keepBefore(int col, int row, Text& stored) {
        if (m_isTouched.empty()) {
            m_isTouched.assign(slot(0, m_rowCount), false);
        }
        if (m_isTouched[slot(col, row)]) {
            return;
        }
        m_isTouched[slot(col, row)] = true;
        m_touched.emplace_back(col, row);
        m_before.push_back(std::move(stored));
    }

    // Header rows have no model index, so their changes go out as a header signal for the column.
    void announce(int col, int row) {
        if (row < m_fixedRows) {
            Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
        } else {
            const QModelIndex at = index(row - m_fixedRows, col);
            Q_EMIT dataChanged(at, at, {Qt::DisplayRole});
        }
    }

    int m_colCount;
    int m_rowCount;
    int m_fixedRows;
    // Number of open batches; above 0, changes are recorded instead of announced.
    int m_batchDepth = 0;
    // Indexed by row, then column. Either level may be shorter than the grid, or longer, since
    // texts outside the shown area are kept too.
    std::vector<std::vector<Text>> m_cells;
    // The shown cells changed in the current batch, with what each held
    // before, and a flag per shown cell for the ones among them.
    std::vector<std::pair<int, int>> m_touched;
    // Runs parallel to m_touched: entry i is the old text of cell i there.
    std::vector<Text> m_before;
    std::vector<bool> m_isTouched;
};

// The view calls back into its grid for the select-cell event, the popup
// menu and the hint. The grid detaches it when it goes; from then on, until
// the window deletes it, the view is a plain table view.
class GridView : public QTableView {
public:
    GridView(QWidget* parent, StringGrid* owner) : QTableView(parent), m_owner(owner) {}

    void detach() { m_owner = nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (m_owner == nullptr) {
            QTableView::mousePressEvent(event);
            return;
        }
        press(event);
    }
    // The second press of a double click counts as an ordinary press, so it raises the select
    // event again.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (m_owner == nullptr) {
            QTableView::mouseDoubleClickEvent(event);
            return;
        }
        press(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        // Dragging extends the range; the current cell stays where it began.
        const QModelIndex before = currentIndex();
        QTableView::mouseMoveEvent(event);
        keepCurrent(before);
    }

    // Qt asks here where a key would lead, and returning the current index cancels the move. A key
    // that leads nowhere, such as Up in the top row, asks no question.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const QModelIndex next = QTableView::moveCursor(action, modifiers);
        if (m_owner != nullptr && next.isValid() && next != currentIndex() &&
            !m_owner->selectCell(next.column(), next.row() + fixedRows())) {
            return currentIndex();
        }
        return next;
    }

    // The header has a viewport of its own, whose tool tip events reach the view only through the
    // filter installed by the StringGrid constructor.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_owner != nullptr && event->type() == QEvent::ToolTip &&
            watched == horizontalHeader()->viewport()) {
            const auto* help = static_cast<QHelpEvent*>(event);
            m_owner->showHintAt(help->globalPos(), horizontalHeader()->viewport());
            return true;
        }
        return QTableView::eventFilter(watched, event);
    }

    // Typing letters would jump to a matching cell without a select event.
    void keyboardSearch(const QString&) override {}

    void contextMenuEvent(QContextMenuEvent* event) override {
        if (m_owner != nullptr) {
            m_owner->openPopup(event->globalPos());
        }
        // Accepted even without a menu, or Qt would pass the event on to the parent widget.
        event->accept();
    }

    bool viewportEvent(QEvent* event) override {
        if (m_owner != nullptr && event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            m_owner->showHintAt(help->globalPos(), viewport());
            // Handled even when no hint was shown, because showHintAt has then already hidden the
            // old tip.
            return true;
        }
        return QTableView::viewportEvent(event);
    }

private:
    // The cast holds only while the grid's model is set, so callers make sure that m_owner is not
    // null first.
    int fixedRows() const { return static_cast<GridModel*>(model())->fixedRows(); }

    // Needs an attached owner. The grid is asked before Qt handles the press, because Qt's handler
    // is what moves the current cell.
    void press(QMouseEvent* event) {
        if (event->button() != Qt::LeftButton) {
            // A right press opens the popup menu (via the context menu event)
            // and selects nothing.
            event->accept();
            return;
        }
        const QModelIndex before = currentIndex();
        const QModelIndex at = indexAt(event->position().toPoint());
        // Qt extends the range but also makes the clicked cell current; putting the old one back
        // keeps the start of the range for the next Shift-click.
        if (event->modifiers() & Qt::ShiftModifier) {
            QTableView::mousePressEvent(event);
            keepCurrent(before);
            return;
        }
        // A refused press never reaches Qt, so both the current cell and the selection stay as
        // they were. A press beside the cells has no valid index and asks nothing.
        if (at.isValid() && !m_owner->selectCell(at.column(), at.row() + fixedRows())) {
            event->accept();
            return;
        }
        QTableView::mousePressEvent(event);
    }

    void keepCurrent(const QModelIndex& before) {
        if (before.isValid() && currentIndex() != before) {
            // NoUpdate moves the current index alone; other flags could change the range just
            // selected.
            selectionModel()->setCurrentIndex(before, QItemSelectionModel::NoUpdate);
        }
    }

    // Not owned; null once the grid has detached the view.
    StringGrid* m_owner;
};

namespace {

// Tool tips guess rich text from the text; hints are plain, so escape them
// and keep their blanks and line breaks.
QString HintHtml(const Text& hint) {
    return QStringLiteral("<p style='white-space:pre'>") + ToQt(hint).toHtmlEscaped() +
           QStringLiteral("</p>");
}

}  // namespace

// The view receives this before the grid is fully built, which works because its constructor only
// stores the pointer.
StringGrid::StringGrid(QWidget* parent, const char* name, const QRect& bounds, const Layout& layout)
    : Control(new GridView(parent, this), name, bounds),
      m_view(static_cast<GridView*>(widget())),
      m_model(std::make_unique<GridModel>(layout.colCount, layout.rowCount, layout.fixedRows)) {
    // Setting the model also creates the selection model that the end of this constructor uses.
    m_view->setModel(m_model.get());
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Tab moves on to the next widget instead of the next cell.
    m_view->setTabKeyNavigation(false);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideNone);
    m_view->setCornerButtonEnabled(false);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    // Columns and rows keep their design sizes; one pixel of grid line each.
    QHeaderView* columns = m_view->horizontalHeader();
    columns->setMinimumSectionSize(1);
    columns->setDefaultSectionSize(layout.defaultColWidth + 1);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setStretchLastSection(false);
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setFixedHeight(layout.defaultRowHeight + 1);
    // The style's header margins would clip descenders in a row this low.
    columns->setStyleSheet(QStringLiteral(
        "QHeaderView::section { padding: 0px 2px; border: 0px; border-right: 1px solid "
        "palette(mid); border-bottom: 1px solid palette(mid); background: palette(button); }"));
    columns->setVisible(layout.fixedRows > 0);
    // With this policy the header emits a signal for a context menu request, and its position must
    // be mapped from the header to the screen.
    columns->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(columns, &QWidget::customContextMenuRequested, receiver(),
                     [this, columns](const QPoint& pos) { openPopup(columns->mapToGlobal(pos)); });
    columns->viewport()->installEventFilter(m_view);

    QHeaderView* rows = m_view->verticalHeader();
    rows->setVisible(false);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(layout.defaultRowHeight + 1);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    // Set directly on the selection model, so the first cell becomes current without a select
    // event. Without rows below the header there is no cell to choose.
    if (m_model->rowCount() > 0) {
        m_view->selectionModel()->setCurrentIndex(m_model->index(0, 0),
                                                  QItemSelectionModel::ClearAndSelect);
    }
}

// The view can outlive the grid. Detaching first stops callbacks into a grid being destroyed, and
// the view must drop the model before the member's destructor frees it.
StringGrid::~StringGrid() {
    m_view->detach();
    m_view->setModel(nullptr);
}

int StringGrid::colCount() const {
    return m_model->colCount();
}

int StringGrid::rowCount() const {
    return m_model->gridRowCount();
}

const Text& StringGrid::cell(int col, int row) const {
    return m_model->cell(col, row);
}

void StringGrid::setCell(int col, int row, const Text& text) {
    m_model->setCell(col, row, text);
}

// Guards may nest, and the grid must outlive them, since the destructor reaches its model.
StringGrid::UpdateGuard::UpdateGuard(StringGrid& grid) : m_grid(grid) {
    m_grid.m_model->beginBatch();
}

StringGrid::UpdateGuard::~UpdateGuard() {
    m_grid.m_model->endBatch();
}

int StringGrid::col() const {
    const QModelIndex at = m_view->currentIndex();
    return at.isValid() ? at.column() : 0;
}

// Without a current cell this gives the first row below the header, as col() gives 0. With one
// fixed row, model row 2 is grid row 3.
int StringGrid::row() const {
    const QModelIndex at = m_view->currentIndex();
    return at.isValid() ? at.row() + m_model->fixedRows() : m_model->fixedRows();
}

QTableView* StringGrid::view() const {
    return m_view;
}

// The move is allowed unless the handler clears canSelect. DispatchEvent catches a failure in the
// handler, so one thrown before the flag is cleared shows the error box and the move still goes
// ahead.
bool StringGrid::selectCell(int col, int row) {
    bool canSelect = true;
    if (m_onSelectCell) {
        DispatchEvent([&] { m_onSelectCell(col, row, canSelect); });
    }
    return canSelect;
}

// m_popup is a plain pointer: the menu must outlive its use here or be reset with
// setPopupMenu(nullptr).
void StringGrid::openPopup(const QPoint& globalPos) {
    if (m_popup != nullptr) {
        m_popup->popup(globalPos);
    }
}

bool StringGrid::showHintAt(const QPoint& globalPos, QWidget* over) {
    if (m_showHint && !m_hint.empty()) {
        QToolTip::showText(globalPos, HintHtml(m_hint), over);
        return true;
    }
    QToolTip::hideText();
    return false;
}

}  // namespace ui
